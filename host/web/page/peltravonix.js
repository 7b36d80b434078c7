// The page of the game: runs the program of the chosen edition (fetched by
// the page's first lines, index.html) and is its host's outside world - the
// canvas, the keyboard, touch controls and gamepads, the clock and its waits,
// the sound and its volume, the score file in the browser's storage,
// screenshots, the recording of every game (downloaded, or shared as a link)
// and its playback, and the final screen.
'use strict';
(() => {
  const W = 640, H = 480;
  const boot = window.peltravonixBoot;
  const { edition, build } = boot;
  const params = new URLSearchParams(location.search);
  // A fixed seed of the random generator instead of the clock, as the replay
  // tool takes it: the same seed and keys give the same game.
  const fixedSeed = /^\d+$/.test(params.get('seed') || '') ? Number(params.get('seed')) >>> 0 : null;
  // Tests and measurements read what the page did through window.peltravonix.
  const testing = params.has('test');
  // Tests that check pictures and files, not the pace, may run the page's
  // clock faster (&rate=R with &test, 1 to 100): every sleep and frame wait
  // with it, the sound not played.
  const askedRate = Number(params.get('rate'));
  const clockRate = testing && askedRate >= 1 && askedRate <= 100 ? askedRate : 1;
  const DATA = '/peltravonix';
  const SCORE_FILE = DATA + '/wyniki.ini';

  document.title = 'PELTRAVONIX ' + edition;
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), view = $('view'), textView = $('text'), statusLine = $('status');
  const bar = $('bar'), touch = $('touch'), padHelp = $('padhelp');
  $('edition-' + edition).classList.add('current');

  const record = {
    edition, build, firstPicture: null, exitCode: null, report: null,
    cells: null, samples: [], speaker: [], frameWaits: [], framesShown: 0,
    firstPresents: [], presents: 0, keys: [], waitingForKey: false, marks: {}, ready: false,
    scoreFile: () => Array.from(files.bytes(SCORE_FILE)),
    textRows: () => Array.from({ length: 25 }, (_, row) =>
      Array.from({ length: 80 }, (_, col) => cp852[record.cells[(row * 80 + col) * 2]]).join('')),
  };
  window.peltravonix = record;

  // The status line; a message brings a hidden bar out for a while.
  let saidAt = -Infinity, setUp = false;
  function say(text) {
    statusLine.textContent = text;
    saidAt = performance.now();
    if (setUp) layout();
    else setUpPage();
  }

  // ---- The picture, the controls and the bar on the page ----

  // The picture takes the largest whole multiple of the display's own pixels
  // that fits; where that leaves more than a quarter of the room the largest
  // picture would take unused, it takes the largest size that fits, enlarged
  // by whole multiples first (#view) and then brought down to its size in one
  // smooth step, so no pixel of the game is ever smeared over its neighbours.
  // The bar goes beside the picture where there is room, else over the bottom
  // of the page, out of sight until it is wanted. The touch controls stand
  // around the picture, never over it, and nothing is placed under a notch or
  // the browser's own bars.
  const screen = (() => { try { return canvas.getContext('2d', { alpha: false }); } catch (e) { return null; } })();

  // How the picture is drawn at its size: the canvas itself where the browser
  // can show it exactly (a whole multiple whose size is whole in CSS pixels);
  // else #view, one canvas pixel a device pixel,
  // drawn here: the picture enlarged by a whole multiple, nearest pixel (in
  // `big` where a smooth step down follows), then brought down to its size.
  const big = document.createElement('canvas');
  const viewDrawing = screen ? view.getContext('2d', { alpha: false }) : null;
  const bigDrawing = screen ? big.getContext('2d', { alpha: false }) : null;
  let drawn = null;  // on #view: the whole multiple k, the picture's device pixels dw x dh
  function drawPicture(x, y, w, h) {
    if (drawn === null) return;
    const { k, dw } = drawn;
    if (dw === W * k) {
      viewDrawing.drawImage(canvas, x, y, w, h, x * k, y * k, w * k, h * k);
      return;
    }
    bigDrawing.drawImage(canvas, x, y, w, h, x * k, y * k, w * k, h * k);
    // The smooth step reads a little beyond each pixel: the changed rectangle
    // and a device pixel round it are drawn again from a wider one.
    const s = dw / W, x0 = Math.max(0, x - 2), y0 = Math.max(0, y - 2);
    const x1 = Math.min(W, x + w + 2), y1 = Math.min(H, y + h + 2);
    viewDrawing.save();
    viewDrawing.beginPath();
    viewDrawing.rect(Math.floor(x * s) - 1, Math.floor(y * s) - 1, Math.ceil(w * s) + 3, Math.ceil(h * s) + 3);
    viewDrawing.clip();
    viewDrawing.drawImage(big, x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k, x0 * s, y0 * s, (x1 - x0) * s, (y1 - y0) * s);
    viewDrawing.restore();
  }
  const GAP = 8, TOUCH_GAP = 6;
  let touchShown = matchMedia('(pointer: coarse)').matches, padShown = false, padHelpAsked = false, barAsked = false;
  let pointerNearBottom = false, ended = false, placed = null;

  function fit(area, ratio) {
    const largest = Math.max(1 / W, Math.min(area.w / W, area.h / H));
    const whole = Math.floor(Math.min((area.w * ratio) / W, (area.h * ratio) / H));
    if (whole >= 1 && (whole / ratio / largest) ** 2 >= 0.75) return { scale: whole / ratio, whole };
    return { scale: largest, whole: 0 };
  }
  const put = (element, x, y, w, h) => {
    Object.assign(element.style, { left: x + 'px', top: y + 'px', width: w === null ? '' : w + 'px', height: h === null ? '' : h + 'px' });
  };
  // The bar's size when laid out `side` (a column) or not, `width` wide.
  function measureBar(side, width) {
    bar.classList.toggle('side', side);
    put(bar, 0, 0, width, null);
    return bar.offsetHeight;
  }

  // The touch controls' place for buttons of `u` pixels, and what it leaves
  // to the picture: a column each side in landscape, a band below in portrait.
  function touchArea(box, landscape, u) {
    const column = 3 * u + 2 * TOUCH_GAP + 2 * GAP;
    if (landscape) return { x: box.x + column, y: box.y, w: box.w - 2 * column, h: box.h };
    return { x: box.x, y: box.y, w: box.w, h: box.h - (5 * u + 4 * TOUCH_GAP + 2 * GAP) };
  }
  function placeTouch(box, landscape, u) {
    touch.style.setProperty('--u', u + 'px');
    const column = 3 * u + 2 * TOUCH_GAP;
    if (landscape) {
      put($('steer'), box.x + GAP, box.y + GAP, column, null);
      put($('choose'), box.x + box.w - GAP - column, box.y + GAP, column, null);
      put($('more'), box.x + GAP, box.y + box.h - GAP - u, u, u);
    } else {
      const top = box.y + box.h - GAP - (5 * u + 4 * TOUCH_GAP);
      const left = box.x + Math.max(GAP, (box.w - 2 * column) / 4);
      put($('steer'), left, top, column, null);
      put($('choose'), box.x + box.w - (left - box.x) - column, top, column, null);
      put($('more'), left + (column - u) / 2, top + 4 * u + 4 * TOUCH_GAP, u, u);
    }
  }

  // The smallest whole number of CSS pixels that is also whole in device
  // pixels (the browser places a canvas on whole CSS pixels); 1 where none is.
  function pixelStep(ratio) {
    for (let n = 1; n <= 64; n++) if (Math.abs(n * ratio - Math.round(n * ratio)) < 1e-6) return n;
    return 1;
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    // The viewport less the safe areas.
    const inset = getComputedStyle($('safe'));
    const [top, right, bottom, left] = ['Top', 'Right', 'Bottom', 'Left'].map((side) => parseFloat(inset['padding' + side]) || 0);
    const box = { x: left, y: top, w: innerWidth - left - right, h: innerHeight - top - bottom };
    const landscape = box.w > box.h;
    stage.classList.toggle('touching', touchShown);
    touch.hidden = !touchShown;
    let area = box;
    if (touchShown) {
      // Buttons of a thumb's size or more: as large as the screen allows, but
      // no larger than lets the picture keep the crisp size it has with the
      // smallest.
      let u = Math.max(44, Math.min(72, Math.floor(Math.min(box.w, box.h) / (landscape ? 7.5 : 8))));
      const least = fit(touchArea(box, landscape, 44), ratio);
      while (u > 44 && least.whole && fit(touchArea(box, landscape, u), ratio).scale < least.scale) u--;
      area = touchArea(box, landscape, u);
      placeTouch(box, landscape, u);
    }
    const { scale, whole } = screen ? fit(area, ratio) : { scale: 1, whole: 1 };
    const pw = W * scale, ph = H * scale;
    const exact = (v) => Math.abs(v - Math.round(v)) < 1e-6;
    const enlarge = whole && exact(pw) && exact(ph) ? 0 : whole || Math.max(1, Math.ceil(scale * ratio));
    // The picture centred in its area, the bar below it or beside it where
    // there is room (the picture moved aside as far as it needs), else over
    // the page's foot.
    let px = area.x + (area.w - pw) / 2, py = area.y + (area.h - ph) / 2;
    let barMode = 'overlay';
    const below = measureBar(false, area.w), side = Math.min(area.w, 260);
    if (area.h - ph >= below) {
      barMode = 'below';
      py = area.y + Math.max(0, (area.h - below - ph) / 2);
    } else if (area.w - pw >= side && measureBar(true, side) <= area.h) {
      barMode = 'side';
      px = Math.min(px, area.x + area.w - side - pw);
    }
    // On whole device pixels, so a crisp picture stays crisp.
    const step = pixelStep(ratio);
    px = Math.round(px / step) * step;
    py = Math.round(py / step) * step;
    if (barMode === 'below') {
      measureBar(false, area.w);
      put(bar, area.x, py + ph, area.w, null);
    } else if (barMode === 'side') {
      put(bar, area.x + area.w - side, area.y, side, null);
    } else {
      // Over the foot of the picture's area: the touch controls stay clear.
      put(bar, area.x, area.y + area.h - measureBar(false, area.w), area.w, null);
    }
    bar.classList.toggle('overlay', barMode === 'overlay');
    bar.classList.toggle('shown', barMode !== 'overlay' || barWantedNow());
    $('more').hidden = !(touchShown && barMode === 'overlay');
    put(canvas, px, py, pw, ph);
    put(textView, px, py, null, null);
    canvas.hidden = enlarge > 0;
    view.hidden = enlarge === 0;
    drawn = null;
    if (enlarge > 0) {
      // The element a whole number of steps, its canvas as many device pixels.
      const cw = Math.ceil(pw / step - 1e-6) * step, ch = Math.ceil(ph / step - 1e-6) * step;
      put(view, px, py, cw, ch);
      view.width = Math.round(cw * ratio);
      view.height = Math.round(ch * ratio);
      viewDrawing.imageSmoothingEnabled = whole === 0;
      viewDrawing.imageSmoothingQuality = 'high';
      if (whole === 0) {
        big.width = W * enlarge;
        big.height = H * enlarge;
        bigDrawing.imageSmoothingEnabled = false;
      }
      drawn = { k: enlarge, dw: Math.round(pw * ratio) };
      drawPicture(0, 0, W, H);
    }
    placed = { picture: { x: px, y: py, w: pw, h: ph }, whole, enlarge, ratio, bar: barMode, touch: touchShown, box };
    placePadHelp(box);
  }
  // The gamepad's keys beside the picture where there is room, else over it
  // when asked for (the bar's button; a pad just connected).
  function placePadHelp(box) {
    $('padlegend').hidden = !padShown;
    padHelp.hidden = !padShown || touchShown;
    if (padHelp.hidden) return;
    const pic = placed.picture;
    padHelp.classList.remove('overlay');
    put(padHelp, 0, 0, null, null);
    const w = padHelp.offsetWidth, h = padHelp.offsetHeight;
    if (pic.x - box.x >= w + 2 * GAP && h <= box.h) {
      put(padHelp, box.x + GAP, box.y + GAP, w, null);
    } else if (padHelpAsked) {
      padHelp.classList.add('overlay');
      put(padHelp, pic.x + (pic.w - w) / 2, pic.y + Math.max(0, (pic.h - h) / 2), w, null);
    } else {
      padHelp.hidden = true;
    }
  }
  record.layout = () => placed;

  // The bar over the page shows while the pointer is near the page's foot,
  // for a while after a message, at the program's end, and on its button.
  function barWantedNow() {
    return pointerNearBottom || barAsked || ended || performance.now() - saidAt < 8000;
  }
  function showBarIfWanted() {
    if (placed && placed.bar === 'overlay') bar.classList.toggle('shown', barWantedNow());
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // ---- The clock ----

  // Milliseconds since the program started, standing still while the tab is
  // hidden, so a hidden game goes on where it was without a burst of missed
  // steps.
  let start = performance.now(), hiddenSince = document.hidden ? start : null, hiddenTotal = 0;
  const now = () => ((hiddenSince !== null ? hiddenSince : performance.now()) - start - hiddenTotal) * clockRate;
  record.now = now;
  let shownAgain = [];
  const whenShown = () => new Promise((resolve) => shownAgain.push(resolve));
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      if (audio) audio.suspend().catch(() => {});
      // What is held goes on repeating no more: its release may never come.
      for (const id of held.keys()) letGo(id);
      for (const button of touch.querySelectorAll('.held')) button.classList.remove('held');
    } else if (hiddenSince !== null) {
      hiddenTotal += performance.now() - hiddenSince;
      hiddenSince = null;
      if (audio) audio.resume().catch(() => {});
      const waiting = shownAgain;
      shownAgain = [];
      waiting.forEach((resolve) => resolve());
    }
  });
  // A timer without the browser's clamp of nested timeouts where it can, for
  // `ms` of the page's clock.
  const pause = (ms) => (window.scheduler && scheduler.postTask)
    ? scheduler.postTask(() => {}, { delay: ms / clockRate })
    : new Promise((resolve) => setTimeout(resolve, ms / clockRate));

  // Every animation frame the browser shows is counted, so a measurement can
  // tell how many frames passed between two retrace waits.
  if (testing) {
    const count = () => { record.framesShown++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  }

  // ---- Sound ----

  // The program's samples (48 kHz, the synthesiser's rate), scheduled on the
  // audio clock a little ahead. Browsers let a page sound only after a key or
  // a tap, so the audio context is made at the first one; until then nothing
  // is played and the game keeps its timing. The volume scales the samples as
  // they are handed to the browser: what is played, and when, stays the same.
  const RATE = 48000;
  const LEAD = 0.04;  // seconds between a sample's clock time and its playing
  let audio = null, anchor = null, nextSample = -1;
  function unlock() {
    if (audio === null) {
      try { audio = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' }); } catch (e) { audio = false; }
    }
    if (audio && audio.state !== 'running' && !document.hidden) audio.resume().catch(() => {});
  }
  function play(samples, first) {
    if (audio && !volume.read) keptVolume();
    const gain = volume.muted ? 0 : volume.level / 100;
    if (testing) record.samples.push({ first, data: Array.from(samples), gain });
    if (!audio || audio.state !== 'running' || gain === 0 || clockRate !== 1) return;
    const n = samples.length;
    const buffer = audio.createBuffer(1, n, RATE);
    const out = buffer.getChannelData(0);
    for (let i = 0; i < n; i++) out[i] = (samples[i] * gain) / 32768;
    // Where the clock time of `first` plays; a sound that follows the one
    // before without a gap keeps its place, a new one is placed afresh when
    // the two clocks have drifted apart.
    const wanted = audio.currentTime + LEAD + (first - (now() * RATE) / 1000) / RATE;
    const kept = anchor === null ? null : anchor + first / RATE;
    if (kept === null || kept < audio.currentTime || (first !== nextSample && Math.abs(kept - wanted) > 0.01)) {
      anchor = wanted - first / RATE;
    }
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(Math.max(anchor + first / RATE, audio.currentTime));
    nextSample = first + n;
  }

  // The player's own volume, kept in the browser: 0 to 200 % of the game's
  // level in steps of 10, and mute on and off.
  const VOLUME_KEY = 'peltravonix.volume';
  const volume = { level: 100, muted: false, read: false };
  record.volume = volume;
  // Read at the page's set-up, or at the first sound played if sooner.
  function keptVolume() {
    volume.read = true;
    try {
      const kept = JSON.parse(localStorage.getItem(VOLUME_KEY));
      if (kept && Number.isInteger(kept.level) && kept.level >= 0 && kept.level <= 200 && kept.level % 10 === 0) {
        Object.assign(volume, { level: kept.level, muted: kept.muted === true });
      }
    } catch (e) { /* none kept, or not readable: the game's level */ }
  }
  function showVolume() {
    $('volume').value = volume.level;
    $('level').value = volume.level + ' %';
    $('mute').setAttribute('aria-pressed', String(volume.muted));
    $('mute').textContent = volume.muted ? 'Włącz dźwięk' : 'Wycisz';
  }
  function setVolume(level, muted) {
    volume.level = Math.max(0, Math.min(200, Math.round(level / 10) * 10));
    volume.muted = muted;
    try {
      localStorage.setItem(VOLUME_KEY, JSON.stringify({ level: volume.level, muted: volume.muted }));
    } catch (e) { /* kept for this visit only */ }
    showVolume();
  }

  // ---- Keys: the keyboard, the touch controls, gamepads ----

  // Every key goes into the program through its one keystroke table
  // (host/web/keys.cpp, platform/gamepad.cpp), with the keyboard buffer's
  // rules. The page's key actions: 0 the browser's, 1 kept from the browser,
  // 2 a keystroke, 3 full screen, 4 quieter, 5 louder, 6 mute on or off,
  // 7 a screenshot.
  const KEY_BYTES = 32;
  let keyWaiter = null, program = null, keyBuffer = 0;
  function keyAction(value, mods, press) {
    // The key's value goes in through a buffer of the program's own: a call
    // into the program while it waits must not allocate on its stack.
    const bytes = new TextEncoder().encode(value);
    if (bytes.length >= KEY_BYTES) return 1;
    program.HEAPU8.set(bytes, keyBuffer);
    program.HEAPU8[keyBuffer + bytes.length] = 0;
    return program._web_key(keyBuffer, mods, press ? 1 : 0);
  }
  function pressed(result) {
    if ((result & 0xFF) !== 2) return;
    if (testing) record.keys.push([(result >> 8) & 0xFF, (result >> 16) & 0xFF, performance.now()]);
    record.waitingForKey = false;
    if (keyWaiter) keyWaiter();
  }
  const press = (stroke) => pressed(stroke());
  // A key of the page's own or a keystroke for the game; false when the
  // browser's.
  function sendKey(value, mods, repeated) {
    const action = keyAction(value, mods, false) & 0xFF;
    if (action === 0) return false;
    if (action === 2) press(() => keyAction(value, mods, true));
    if (action === 3 && !repeated) toggleFullScreen();
    if (action === 4) setVolume(volume.level - 10, false);
    if (action === 5) setVolume(volume.level + 10, false);
    if (action === 6 && !repeated) setVolume(volume.level, !volume.muted);
    if (action === 7 && !repeated) saveShot();
    return true;
  }

  function keyDown(e) {
    unlock();
    if (e.isTrusted && touchShown) { touchShown = false; layout(); }
    if (ended) {
      if (e.key === 'Enter' && !e.altKey) { e.preventDefault(); startAgain(); }
      // The screen the program ended on can still be shot.
      if (e.key === 'F8' && !e.repeat) { e.preventDefault(); saveShot(); }
      return;
    }
    if (!program || e.isComposing) return;
    // The link shown to copy gives the game its keys back at any key that
    // copies nothing.
    if (e.target === $('link') && !e.ctrlKey && !e.metaKey) {
      e.target.blur();
      e.target.closest('.menu').open = false;
    }
    // Typed into the bar's own controls, a key stays theirs.
    if (document.activeElement instanceof HTMLInputElement && !['F7', 'F8', 'F9', 'F10'].includes(e.key)) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
    if (sendKey(e.key, mods, e.repeat)) e.preventDefault();
  }
  window.addEventListener('keydown', keyDown, true);

  // A held button or pad input repeats as a held key does: after half a
  // second, 30 times a second (the PC keyboard's fastest rate).
  const REPEAT_DELAY = 500, REPEAT_EVERY = 1000 / 30;
  const held = new Map();
  function hold(id, once) {
    if (held.has(id)) return;
    once();
    const again = () => { once(); held.set(id, setTimeout(again, REPEAT_EVERY)); };
    held.set(id, setTimeout(again, REPEAT_DELAY));
  }
  function letGo(id) {
    clearTimeout(held.get(id));
    held.delete(id);
  }


  // Gamepads (the browsers' standard layout), polled at every frame while one
  // is connected. The standard buttons as the platform's pad inputs (SDL's
  // game controller names); the triggers and sticks go in as axes.
  const STANDARD_INPUTS = [0, 1, 2, 3, 9, 10, null, null, 4, 6, 7, 8, 11, 12, 13, 14, 5];
  const PAD_A = 0;
  let polling = false, padSaid = false;
  function padInputsHeld(pad) {
    const inputs = new Set();
    pad.buttons.forEach((b, i) => { if (b.pressed && STANDARD_INPUTS[i] != null) inputs.add(STANDARD_INPUTS[i]); });
    const axes = [pad.axes[0], pad.axes[1], pad.axes[2], pad.axes[3], pad.buttons[6]?.value, pad.buttons[7]?.value];
    axes.forEach((value, axis) => {
      if (typeof value !== 'number') return;
      const input = program._web_pad_axis(axis, Math.round(Math.max(-1, Math.min(1, value)) * 32767));
      if (input >= 0) inputs.add(input);
    });
    return inputs;
  }
  let padHeld = new Set();
  function pollPads() {
    const pads = Array.from(navigator.getGamepads ? navigator.getGamepads() : []).filter((p) => p && p.connected);
    const standard = pads.filter((p) => p.mapping === 'standard');
    if (pads.length > standard.length && !padSaid) {
      padSaid = true;
      say('Pad bez standardowego układu przycisków: jego przyciski nie są znane.');
    }
    const now = new Set();
    if (program) for (const pad of standard) for (const input of padInputsHeld(pad)) now.add(input);
    for (const input of now) {
      if (padHeld.has(input)) continue;
      // After the program's end, A starts again as Enter does.
      if (ended) {
        if (input === PAD_A) startAgain();
      } else {
        unlock();
        if (touchShown || !padShown || padHelpAsked) { touchShown = false; padShown = true; padHelpAsked = false; layout(); }
        hold('pad' + input, () => press(() => program._web_pad(input, 1)));
      }
    }
    for (const input of padHeld) if (!now.has(input)) letGo('pad' + input);
    padHeld = now;
    if (pads.length) requestAnimationFrame(pollPads);
    else polling = false;
  }
  // What each pad input does, from the pad's table in the program, in the
  // touch buttons' words.
  const PAD_NAMES = { 0: 'A (dolny)', 1: 'B (prawy)', 2: 'X (lewy)', 3: 'Y (górny)', 4: 'Back', 6: 'Start', 8: 'R3',
    9: 'LB', 10: 'RB', 11: 'krzyżak ↑', 12: 'krzyżak ↓', 13: 'krzyżak ←', 14: 'krzyżak →',
    15: 'lewa gałka ↑', 16: 'lewa gałka ↓', 17: 'lewa gałka ←', 18: 'lewa gałka →', 19: 'LT', 20: 'RT' };
  function showPadKeys() {
    const inputs = Object.entries(PAD_NAMES).map(([input, name]) => [program._web_pad(Number(input), 0), name]);
    for (const button of touch.querySelectorAll('button[data-key]')) {
      const key = keyAction(button.dataset.key, 0, false);
      const names = inputs.filter(([given]) => given === key).map(([, name]) => name);
      if (names.length === 0) continue;
      const row = $('padkeys').insertRow();
      row.insertCell().textContent = names.join(', ');
      row.insertCell().textContent = button.querySelector('b').textContent + ' (' + button.querySelector('small').textContent + ')';
    }
  }

  // ---- The program's files ----

  // Every file of the program, in memory (platform/file_web.cpp asks for
  // them): by absolute name, names relative to the folder DATA. A file
  // opened stays the program's until it is closed, under the name it was
  // opened by, even once that name is gone or given to another. Each file has
  // a number of its own, its identity. The answers are 0 or more, or minus
  // the run time's error number (2 no such file, 80 one is there already).
  const NO_FILE = -2, FILE_EXISTS = -80;
  const files = (() => {
    const named = new Map();  // name -> { id, data, size }
    const opened = new Map();  // descriptor -> { file, name }
    let made = 0, descriptors = 0;
    const full = (name) => (name.startsWith('/') ? name : DATA + '/' + name);
    // Room for `size` bytes, the new ones zeros.
    function grow(file, size) {
      if (size > file.data.length) {
        const data = new Uint8Array(Math.max(size, 2 * file.data.length));
        data.set(file.data.subarray(0, file.size));
        file.data = data;
      } else if (size > file.size) {
        file.data.fill(0, file.size, size);
      }
      file.size = size;
    }
    return {
      full,
      // how: 0 to read, 1 to read and write, 2 to make a new one.
      open(name, how) {
        let file = named.get(full(name));
        if (how === 2) {
          if (file) return FILE_EXISTS;
          file = { id: ++made, data: new Uint8Array(0), size: 0 };
          named.set(full(name), file);
        } else if (!file) {
          return NO_FILE;
        }
        opened.set(++descriptors, { file, name: full(name) });
        return descriptors;
      },
      size: (fd) => opened.get(fd).file.size,
      read(fd, offset, into) {
        const { file } = opened.get(fd);
        const got = Math.max(0, Math.min(into.length, file.size - offset));
        into.set(file.data.subarray(offset, offset + got));
        return got;
      },
      write(fd, offset, bytes) {
        const { file } = opened.get(fd);
        if (offset + bytes.length > file.size) grow(file, offset + bytes.length);
        file.data.set(bytes, offset);
      },
      truncate(fd, size) {
        const { file } = opened.get(fd);
        if (size < file.size) file.size = size;
        else grow(file, size);
      },
      identity: (fd) => opened.get(fd).file.id,
      identityOf: (name) => (named.has(full(name)) ? named.get(full(name)).id : NO_FILE),
      remove: (name) => (named.delete(full(name)) ? 0 : NO_FILE),
      rename(from, to) {
        const file = named.get(full(from));
        if (!file) return NO_FILE;
        named.delete(full(from));
        named.set(full(to), file);
        return 0;
      },
      close: (fd) => { opened.delete(fd); },
      // The page's side: the name of an open file, and a file's bytes read
      // (a copy; an error where there is no file) and put whole.
      nameOf: (fd) => opened.get(fd).name,
      bytes(name) {
        const file = named.get(full(name));
        if (!file) throw new Error('no file ' + full(name));
        return file.data.slice(0, file.size);
      },
      put(name, bytes) {
        let file = named.get(full(name));
        if (!file) named.set(full(name), (file = { id: ++made, data: new Uint8Array(0), size: 0 }));
        file.size = 0;
        grow(file, bytes.length);
        file.data.set(bytes);
      },
    };
  })();

  // ---- The score file ----

  // The program's files live in memory; the score file is kept in the
  // browser's storage (IndexedDB, in the record of the emscripten file
  // system the page used before, so the scores players have are theirs
  // still: database /peltravonix, store FILE_DATA, key the file's path,
  // { timestamp, mode, contents }), shared by the origin's tabs. The
  // program's lock of the file (platform/file_web.cpp) is one Web Lock
  // they all take; with it the page reads the file fresh into memory, the
  // program appends its line, the page writes the file back and then gives
  // the lock back, so no tab's line is lost to another's. A line that could
  // not be stored waits in the page's local storage and is added to the
  // file again at its next fresh read, until it is stored; a recording
  // played back reads the file and stores nothing. The database is opened
  // for each operation, so one that closed meanwhile (the site's data
  // cleared) is opened anew; every operation settles, with its outcome or
  // after a time limit.
  const DB_NAME = DATA, DB_VERSION = 21, DB_STORE = 'FILE_DATA', FILE_MODE = 0o100666;
  const STORAGE_MS = 10000;
  const PENDING_KEY = 'peltravonix.pending';
  const lockName = (path) => (path === SCORE_FILE ? 'peltravonix-wyniki' : 'peltravonix:' + path);
  let persisted = false;
  function openDatabase() {
    return new Promise((resolve, reject) => {
      const asked = indexedDB.open(DB_NAME, DB_VERSION);
      asked.onupgradeneeded = () => {
        const store = asked.result.objectStoreNames.contains(DB_STORE)
          ? asked.transaction.objectStore(DB_STORE) : asked.result.createObjectStore(DB_STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      asked.onsuccess = () => {
        asked.result.onversionchange = () => asked.result.close();
        resolve(asked.result);
      };
      asked.onerror = () => reject(asked.error);
      asked.onblocked = () => reject(new Error('the database is held by another tab'));
    });
  }
  // One transaction on the store: what `work` gives, once it is complete.
  async function inStore(mode, work) {
    const db = await openDatabase();
    try {
      return await new Promise((resolve, reject) => {
        const done = setTimeout(() => reject(new Error('no answer in ' + STORAGE_MS / 1000 + ' s')), STORAGE_MS);
        const t = db.transaction([DB_STORE], mode);
        let result;
        work(t.objectStore(DB_STORE), (value) => { result = value; });
        t.oncomplete = () => { clearTimeout(done); resolve(result); };
        t.onerror = () => { clearTimeout(done); reject(t.error); };
        t.onabort = () => { clearTimeout(done); reject(t.error || new Error('the write was aborted')); };
      });
    } finally {
      db.close();
    }
  }
  // The stored file's bytes, or null when there is none.
  const readStored = (path) => inStore('readonly', (store, give) => {
    const got = store.get(path);
    got.onsuccess = () => give(got.result && got.result.contents ? new Uint8Array(got.result.contents) : null);
  });
  const writeStored = (path, bytes) => inStore('readwrite', (store) => {
    store.put({ timestamp: new Date(), mode: FILE_MODE, contents: bytes }, path);
  });
  // Under the origin's lock of `path` (all at once where there is no Web
  // Lock to take).
  const underLock = (path, work) => (navigator.locks ? navigator.locks.request(lockName(path), work) : work());
  const latin1 = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
  const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
  // The lines that could not be stored, by path (in memory too, should the
  // local storage refuse them).
  let pendingKept = {};
  function pending() {
    try { return JSON.parse(localStorage.getItem(PENDING_KEY)) || pendingKept; } catch (e) { return pendingKept; }
  }
  function setPending(path, text) {
    const all = pending();
    if (text) all[path] = text;
    else delete all[path];
    pendingKept = all;
    try { localStorage.setItem(PENDING_KEY, JSON.stringify(all)); } catch (e) { /* kept for this visit only */ }
  }
  // The file as stored, with the lines still waiting added on lines of
  // their own.
  function withPending(stored, waiting) {
    if (!waiting) return stored;
    const text = latin1(stored);
    return bytesOf(text + (text === '' || /\r\n?$/.test(text) ? '' : '\r\n') + waiting);
  }

  // The program's lock, save and release of an open file (file_web.cpp):
  // 0 done, 1 still at it, 2 failed, each asked again until it is not 1.
  const locks = new Map();  // path -> { state, stored, release, save }
  let storageTrouble = '';
  function storageFailed(what, error) {
    storageTrouble = `Nie udało się ${what} w pamięci przeglądarki (${error && error.message ? error.message : error}). ` +
      'Wynik czeka w przeglądarce i zostanie zapisany przy następnej grze.';
    say(storageTrouble);
  }
  // Once the lock is granted the file is read fresh into memory. Where it
  // cannot be read, the program goes on with the waiting lines alone, and
  // its save keeps them waiting with its own: nothing is stored over a file
  // that was not read.
  function fileLock(fd) {
    const path = files.nameOf(fd);
    let lock = locks.get(path);
    if (!lock) {
      lock = { state: 'asking', stored: null, release: () => {} };
      locks.set(path, lock);
      const fresh = (stored) => {
        lock.stored = stored;
        const waiting = played === null ? pending()[path] : null;
        files.put(path, withPending(stored || new Uint8Array(0), waiting));
        lock.state = 'locked';
      };
      const unreadable = (error) => {
        lock.error = error;
        fresh(null);
      };
      underLock(path, () => new Promise((release) => {
        lock.release = release;
        readStored(path).then((stored) => fresh(stored || new Uint8Array(0)), unreadable);
      })).catch(unreadable);
    }
    return lock.state === 'locked' ? 0 : 1;
  }
  // What the file holds beyond what was stored, as text: the lines to keep
  // waiting when the file cannot be stored.
  function beyond(stored, bytes) {
    let same = 0;
    while (same < stored.length && same < bytes.length && stored[same] === bytes[same]) same++;
    return latin1(bytes.subarray(same));
  }
  function fileSave(fd) {
    const path = files.nameOf(fd);
    const lock = locks.get(path);
    if (!lock || lock.state !== 'locked' || played !== null) return 0;
    if (!lock.save) {
      const bytes = files.bytes(path);
      const failed = (error) => {
        lock.save = 'failed';
        setPending(path, beyond(lock.stored || new Uint8Array(0), bytes));
        storageFailed(lock.stored ? 'zapisać wyniku' : 'odczytać wyników', error);
      };
      lock.save = 'saving';
      if (lock.stored === null) {
        failed(lock.error);
      } else {
        writeStored(path, bytes).then(() => {
          lock.save = 'kept';
          setPending(path, '');
          if (!persisted) {
            // The scores are worth keeping: the browser is asked not to clear them.
            persisted = true;
            if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
          }
          say('Wynik zapisany. Tę grę można pobrać jako nagranie albo wysłać linkiem (Nagranie: Pobierz, Link).');
        }, failed);
      }
    }
    if (lock.save === 'saving') return 1;
    const kept = lock.save === 'kept';
    lock.save = null;
    return kept ? 0 : 2;
  }
  function fileUnlock(fd) {
    const path = files.nameOf(fd);
    const lock = locks.get(path);
    if (!lock) return;
    locks.delete(path);
    lock.release();
  }
  record.storedScores = async () => {
    const stored = await readStored(SCORE_FILE);
    return stored ? Array.from(stored) : null;
  };
  record.pendingScores = () => pending()[SCORE_FILE] || '';

  // The final text screen, cell by cell, where there is no canvas to draw it on.
  function showTextScreen(cells) {
    const colours = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
      '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];
    textView.textContent = '';
    for (let row = 0; row < 25; row++) {
      for (let col = 0; col < 80; col++) {
        const i = (row * 80 + col) * 2;
        const span = document.createElement('span');
        span.textContent = cp852[cells[i]];
        span.style.color = colours[cells[i + 1] & 15];
        span.style.background = colours[(cells[i + 1] >> 4) & 7];
        textView.appendChild(span);
      }
      textView.appendChild(document.createTextNode('\n'));
    }
    textView.hidden = false;
  }
  // Code page 852 as text, for the screen without a canvas and the tests.
  const CP852_HIGH = 'ÇüéâäůćçłëŐőîŹÄĆÉĹĺôöĽľŚśÖÜŤťŁ×čáíóúĄąŽžĘę¬źČş«»░▒▓│┤ÁÂĚŞ╣║╗╝Żż┐└┴┬├─┼Ăă╚╔╩╦╠═╬¤đĐĎËďŇÍÎě┘┌█▄ŢŮ▀ÓßÔŃńňŠšŔÚŕŰýÝţ´\u00AD˝˛ˇ˘§÷¸°¨˙űŘř■\u00A0';
  const cp852 = Array.from({ length: 128 }, (_, b) => (b < 32 ? ' ' : String.fromCharCode(b))).concat(Array.from(CP852_HIGH));

  // A new game: the page loaded again, without the recording it played back.
  function startAgain() {
    if (!location.hash) { location.reload(); return; }
    const url = new URL(location.href);
    url.hash = '';
    location.assign(url.href);
  }

  // ---- What the page hands the player: screenshots, recordings ----

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  // Local time to the second, for the names of the files: 20260101-221503.
  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  // The screen as the program keeps it (host/web/main.cpp, web_shot): the
  // picture as the game drew it, or the text screen, as the 16-colour PNG
  // that the replay tool's shot of the same moment is, byte for byte.
  let shotTaken = null;
  function takeShot() {
    let png = null;
    shotTaken = (bytes) => { png = bytes; };
    try { program._web_shot(); } finally { shotTaken = null; }
    return png;
  }
  function saveShot() {
    const png = program && takeShot();
    if (png) download(png, `peltravonix-${stamp()}.png`, 'image/png');
  }

  // Every run is recorded (host/web/main.cpp) as the desktop's --record
  // records it, line by line. A recording given to the page is played back
  // instead, at its own speed: a link that carries it in the address's
  // fragment, or a file chosen or dropped on the page, which reaches the
  // page loaded again through its session storage. A link holds the
  // recording compressed with the browser's own deflate (CompressionStream
  // in the zlib format, whose checksum finds a damaged link) in base64url;
  // nothing of it goes to any server. What a link or a file may hold is
  // bounded before anything is decompressed or parsed: the fragment's
  // length, and the text's, counted as it comes out of the decompressor.
  const EDITIONS = ['1.0', '1.01'];
  const LINK_KEY = 'nagranie=', FILE_MARK = 'nagranie-z-pliku', PLAYBACK_KEY = 'peltravonix.playback';
  const MOST_LINK = 1 << 20;  // characters: well within the longest address browsers take (2 MB)
  const MOST_RECORDING = 4 << 20;  // bytes of text: a whole evening's games are a few hundred KB
  const DAMAGED_LINK = 'Link do nagrania jest uszkodzony albo niepełny.';
  const NOT_A_RECORDING = 'To nie jest nagranie gry PELTRAVONIX.';
  const recorded = [];  // this run's lines
  let played = null;  // the text of the recording played back
  const recordingText = () => (played !== null ? played : recorded.join(''));
  // The edition a recording's second line names, or null.
  const editionOf = (text) => (/^[^\n]*\nedition ([^\n]*)\n/.exec(text) || [])[1] || null;
  record.recording = recordingText;
  record.playback = { shots: [], over: false, mismatch: undefined, refused: null };

  async function toLink(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  // The recording a link's data holds; throws an Error in plain words.
  async function fromLink(data) {
    if (data.length > MOST_LINK) throw new Error('Link do nagrania jest za długi (najwyżej 1 MB).');
    if (!/^[A-Za-z0-9_-]*$/.test(data)) throw new Error(DAMAGED_LINK);
    let bytes;
    try {
      bytes = Uint8Array.from(atob(data.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
    } catch (e) { throw new Error(DAMAGED_LINK); }
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      let piece;
      try { piece = await reader.read(); } catch (e) { throw new Error(DAMAGED_LINK); }
      if (piece.done) break;
      size += piece.value.length;
      if (size > MOST_RECORDING) {
        reader.cancel().catch(() => {});
        throw new Error('Nagranie w linku jest za duże (najwyżej 4 MB).');
      }
      parts.push(piece.value);
    }
    return textOf(await new Blob(parts).arrayBuffer(), DAMAGED_LINK);
  }
  // UTF-8 text with no NUL in it (the program reads it as a C string).
  function textOf(buffer, refusal) {
    let text;
    try { text = new TextDecoder('utf-8', { fatal: true }).decode(buffer); } catch (e) { throw new Error(refusal); }
    if (text.includes('\0')) throw new Error(refusal);
    return text;
  }
  function linkAddress(data) {
    const url = new URL(location.href);
    url.search = '?edition=' + edition;
    url.hash = LINK_KEY + data;
    return url.href;
  }
  // The page loaded again at `url` (the same page, or the other edition's).
  function reloadAt(url) {
    history.replaceState(null, '', url);
    location.reload();
  }
  // The page of the edition a recording names, to play it there.
  function toEditionOf(text, hash) {
    const url = new URL(location.href);
    url.searchParams.set('edition', editionOf(text));
    url.hash = hash;
    reloadAt(url.href);
  }
  function forgetGiven() {
    const url = new URL(location.href);
    url.hash = '';
    history.replaceState(null, '', url.href);
  }

  // What the address gives to play back: { text } or { refused }, or null.
  async function givenRecording() {
    const hash = location.hash.slice(1);
    if (hash === FILE_MARK) {
      let text = null;
      try {
        text = sessionStorage.getItem(PLAYBACK_KEY);
        sessionStorage.removeItem(PLAYBACK_KEY);
      } catch (e) { /* no session storage: nothing handed over */ }
      return text === null ? null : { text };
    }
    if (!hash.startsWith(LINK_KEY)) return null;
    try {
      return { text: await fromLink(hash.slice(LINK_KEY.length)) };
    } catch (e) {
      return { refused: e.message };
    }
  }

  // Why the program does not play a recording (pc::RecordingError's kinds).
  function refusal(kind, why, text) {
    if (kind === 1) return 'To nagranie zapisano w innym formacie, niż ta strona odtwarza (zapewne nowsza wersja gry).';
    if (kind === 2) return `To nagranie wydania ${editionOf(text)}; tu jest wydanie ${edition}.`;
    if (kind === 3) return `Nagranie jest uszkodzone (wiersz ${(/^line (\d+)/.exec(why) || [])[1] || '?'}).`;
    return NOT_A_RECORDING;
  }
  // The program's answer whether it plays `text`: -1, or the kind of why
  // not, with its reason.
  let checkedWhy = '';
  function recordingKind(text) {
    const bytes = new TextEncoder().encode(text);
    const at = program._malloc(bytes.length + 1);
    program.HEAPU8.set(bytes, at);
    program.HEAPU8[at + bytes.length] = 0;
    try { return { kind: program._web_recording_kind(at), why: checkedWhy }; } finally { program._free(at); }
  }
  // A recording file chosen or dropped: played back in the page loaded
  // again, the other edition's where it was made there.
  async function openRecordingFile(file) {
    if (!file || !program) return;
    if (file.size > MOST_RECORDING) { say(`Plik ${file.name} jest za duży na nagranie (najwyżej 4 MB).`); return; }
    let text;
    try { text = textOf(await file.arrayBuffer(), NOT_A_RECORDING); } catch (e) { say(`${file.name}: ${e.message}`); return; }
    const { kind, why } = recordingKind(text);
    const elsewhere = kind === 2 && EDITIONS.includes(editionOf(text));
    if (kind !== -1 && !elsewhere) { say(`${file.name}: ${refusal(kind, why, text)}`); return; }
    if (!ended && !confirm(`Przerwać grę i obejrzeć nagranie ${file.name}?`)) return;
    try {
      sessionStorage.setItem(PLAYBACK_KEY, text);
    } catch (e) { say(`Nagranie ${file.name} nie mieści się w pamięci karty.`); return; }
    if (elsewhere) toEditionOf(text, FILE_MARK);
    else reloadAt('#' + FILE_MARK);
  }
  function saveRecording() {
    download(recordingText(), `peltravonix-${edition}-${stamp()}.rec`, 'text/plain');
  }
  async function shareRecording() {
    const data = await toLink(recordingText());
    if (data.length > MOST_LINK) { say('To nagranie jest za długie na link; można je pobrać jako plik.'); return; }
    const address = linkAddress(data);
    const field = $('link');
    field.value = address;
    field.hidden = false;
    field.select();
    try {
      await navigator.clipboard.writeText(address);
      say(`Link do nagrania skopiowany (${address.length} znaków).`);
    } catch (e) {
      say(`Link do nagrania (${address.length} znaków) stoi w menu Nagranie: można go stamtąd skopiować.`);
    }
  }
  // The recording's buttons once it holds a key.
  function showRecordingControls() {
    if (!setUp) return;
    const some = played !== null || recorded.length > 3;
    $('saverec').disabled = !some;
    $('linkrec').disabled = !some;
  }

  // ---- What the host asks of the page (host/web/web_host.cpp) ----

  const host = {
    now,
    seed() {
      if (fixedSeed !== null) return fixedSeed;
      const d = new Date();
      return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 + Math.floor(d.getMilliseconds() / 10);
    },
    openDisplay() { return screen !== null; },
    // The changed rectangle of the picture (RGBA, 640 a row, in the
    // program's memory).
    present(rgba, x, y, w, h) {
      if (!screen) return;
      screen.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, W * H * 4), W, H), 0, 0, x, y, w, h);
      drawPicture(x, y, w, h);
      if (record.firstPicture === null) {
        record.firstPicture = performance.now();
        // The page's own work, laid out before the browser shows the picture.
        requestAnimationFrame(setUpPage);
      }
      record.presents++;
      // A typed copy, made in a moment: the first tone is sounding meanwhile.
      if (testing && record.firstPresents.length < 2) record.firstPresents.push(rgba.slice());
    },
    async sleepUntil(t) {
      for (;;) {
        if (document.hidden) await whenShown();
        const left = t - now();
        if (left <= 0) return;
        await pause(left);
      }
    },
    // The program waits for the score file's lock or its saving: a plain
    // timer, which runs in a hidden tab too.
    stall(t) { return pause(Math.max(0, t - now())); },
    nextFrame() {
      if (clockRate !== 1) return pause(1000 / 60);
      return new Promise((resolve) => requestAnimationFrame(() => {
        if (testing) record.frameWaits.push({ frame: record.framesShown, t: performance.now() });
        resolve();
      }));
    },
    // Until the next keystroke.
    waitKeys() {
      record.waitingForKey = true;
      return new Promise((resolve) => {
        keyWaiter = () => { keyWaiter = null; resolve(); };
      });
    },
    audioRate() { return RATE; },
    play,
    speaker(t, hz) { if (testing) record.speaker.push([t, hz]); },
    files,
    fileLock,
    fileSave,
    fileUnlock,
    // The program's shot (web_shot), taken by takeShot.
    shot(png) { if (shotTaken) shotTaken(png); },
    recordLine(line) {
      recorded.push(line);
      if (recorded.length === 4) showRecordingControls();
    },
    playbackText() { return played; },
    playbackRefused(kind, why) {
      record.playback.refused = kind;
      const text = played;
      played = null;
      forgetGiven();
      say(refusal(kind, why, text) + ' Zaczyna się zwykła gra.');
    },
    recordingChecked(why) { checkedWhy = why; },
    // Before the recorded keys of a wait for a key enter: the tests keep
    // each such picture to compare with the replay tool's.
    playbackKeyWait(look) {
      if (testing) record.playback.shots.push({ look, png: Array.from(takeShot()) });
    },
    playbackOver() {
      record.playback.over = true;
      say('Koniec nagrania. Esc kończy program; przycisk „Zagraj jeszcze raz” zaczyna nową grę.');
      $('again').hidden = false;
      layout();
    },
    playbackEnded(mismatch) {
      record.playback.mismatch = mismatch;
      if (mismatch === null) return;
      console.warn('The game went otherwise than recorded, at ' + mismatch);
      say('Gra potoczyła się inaczej, niż ją nagrano: to nagranie nie pasuje do tej wersji programu.');
    },
    end(report, cells) {
      setUpPage();
      record.report = report;
      record.cells = Array.from(cells);
      if (!screen) showTextScreen(cells);
      // The run-time error of a score that could not be stored, and why.
      if (report) say(storageTrouble ? report + ' ' + storageTrouble : report);
    },
    exit(code) {
      record.exitCode = code;
      ended = true;
      $('again').hidden = false;
      layout();
    },
  };


  window.addEventListener('error', (e) => say(String(e.message || e)));
  window.addEventListener('unhandledrejection', (e) => say(String(e.reason)));

  // The rest of the page, once the first picture stands (or the program has
  // ended or failed without one): nothing of the page is read, styled or
  // laid out before the picture is made, and the page lays itself out before
  // the picture is shown. The score file read, its controls, the volume
  // kept, the bar, the layout, the gamepad's keys, and the service worker
  // that keeps the page's folder for playing offline.
  function setUpPage() {
    if (setUp) return;
    setUp = true;
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    setInterval(showBarIfWanted, 1000);
    window.addEventListener('pointermove', (e) => {
      if (e.pointerType !== 'mouse') return;
      const near = e.clientY > stage.clientHeight - Math.max(60, bar.offsetHeight + 20);
      if (near !== pointerNearBottom) { pointerNearBottom = near; showBarIfWanted(); }
    });
    $('more').addEventListener('click', () => { barAsked = !barAsked; showBarIfWanted(); });
    $('padlegend').addEventListener('click', () => { padHelpAsked = !padHelpAsked; layout(); });
    $('volume').addEventListener('input', (e) => setVolume(Number(e.target.value), false));
    // Moved with the pointer, the slider gives the keys back to the game.
    $('volume').addEventListener('pointerup', (e) => e.target.blur());
    $('mute').addEventListener('click', () => setVolume(volume.level, !volume.muted));
    // The touch controls: each button its key, held as long as the finger stays.
    for (const button of touch.querySelectorAll('button[data-key]')) {
      const key = button.dataset.key;
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        unlock();
        if (!program || ended) return;
        button.setPointerCapture(e.pointerId);
        button.classList.add('held');
        hold(button, () => sendKey(key, 0, false));
      });
      const up = () => { button.classList.remove('held'); letGo(button); };
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, up);
    }
    // A tap on the picture is the "any key" of the title, the end of an
    // exchange and the score table: Enter, which no screen that waits for a
    // particular key takes (the menu and the end screens read letters, the
    // aiming reads the cursor keys and Space), so a tap elsewhere does nothing.
    for (const picture of [canvas, view]) {
      picture.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse' || !touchShown || !program || ended) return;
        e.preventDefault();
        sendKey('Enter', 0, false);
      });
    }
    // A touch brings the controls back after a key or a pad hid them (that
    // touch is only that); touches and pointers also let the page sound.
    window.addEventListener('pointerdown', (e) => {
      unlock();
      if (e.pointerType === 'touch' && !touchShown) {
        touchShown = true;
        e.preventDefault();
        e.stopPropagation();
        layout();
      }
    }, true);
    window.addEventListener('pointerup', unlock, true);
    stage.addEventListener('contextmenu', (e) => { if (e.target.closest('#touch, canvas')) e.preventDefault(); });
    // A pad connected (or already there): its keys are shown, over the
    // picture where there is no room beside it, until the pad is first used.
    const padConnected = () => {
      touchShown = false;
      padShown = true;
      padHelpAsked = true;
      layout();
      if (!polling) { polling = true; requestAnimationFrame(pollPads); }
    };
    window.addEventListener('gamepadconnected', padConnected);
    if (Array.from(navigator.getGamepads ? navigator.getGamepads() : []).some((p) => p && p.connected)) padConnected();
    $('again').addEventListener('click', startAgain);
    // A menu closes once one of its items is used, or at a press elsewhere.
    const menus = bar.querySelectorAll('.menu');
    for (const menu of menus) {
      menu.querySelector('.items').addEventListener('click', (e) => {
        // The link's button leaves the menu open on the link.
        if (e.target.closest('button, .button') && e.target.id !== 'linkrec') menu.open = false;
      });
    }
    window.addEventListener('pointerdown', (e) => {
      for (const menu of menus) if (!menu.contains(e.target)) menu.open = false;
    }, true);
    $('shot').addEventListener('click', saveShot);
    $('saverec').addEventListener('click', saveRecording);
    $('linkrec').addEventListener('click', () => shareRecording().catch((e) => say('Nie udało się zrobić linku: ' + e)));
    $('openrec').addEventListener('change', (e) => {
      const file = e.target.files[0];
      e.target.value = '';
      openRecordingFile(file);
    });
    // A recording dropped anywhere on the page.
    stage.addEventListener('dragover', (e) => {
      if (e.dataTransfer && e.dataTransfer.types.includes('Files')) e.preventDefault();
    });
    stage.addEventListener('drop', (e) => {
      e.preventDefault();
      openRecordingFile(e.dataTransfer && e.dataTransfer.files[0]);
    });
    showRecordingControls();
    if (played !== null) {
      say('Odtwarzanie nagrania: klawisze nic nie robią, Esc kończy; wyniki nie są zapisywane (dźwięk po pierwszym klawiszu lub dotknięciu).');
    }
    for (const b of bar.querySelectorAll('button, .button')) b.addEventListener('mousedown', (e) => e.preventDefault());
    $('fullscreen').addEventListener('click', toggleFullScreen);
    // A score file is lines of numbers, as the game writes them (a Ctrl+Z and
    // what follows it are the end of a DOS text file); anything else, say a
    // picture chosen by mistake, is asked about before it replaces the scores.
    const looksLikeScores = (bytes) => {
      const end = bytes.indexOf(0x1a);
      const text = new TextDecoder('latin1').decode(bytes.subarray(0, end < 0 ? bytes.length : end));
      return text.split(/\r?\n/).every((line) => /^[ \t]*([+-]?([0-9]+|\$[0-9A-Fa-f]+))?[ \t]*$/.test(line));
    };
    // Download and upload of the score file, byte for byte, as stored now.
    $('download').addEventListener('click', async () => {
      let bytes;
      try { bytes = await readStored(SCORE_FILE); } catch (e) { say('Nie udało się odczytać wyników: ' + e.message); return; }
      if (bytes === null) { say('Nie ma jeszcze pliku wyniki.ini.'); return; }
      download(bytes, 'wyniki.ini', 'text/plain');
    });
    $('upload').addEventListener('change', async (e) => {
      const file = e.target.files[0];
      e.target.value = '';
      if (!file) return;
      const MOST = 1 << 20;
      if (file.size > MOST) { say('Plik ' + file.name + ' jest za duży (najwyżej 1 MB); wyniki bez zmian.'); return; }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!looksLikeScores(bytes) &&
          !confirm('Plik ' + file.name + ' nie wygląda na plik wyników (w wierszach nie ma samych liczb). Wczytać go mimo to?')) {
        say('Nie wczytano ' + file.name + '; wyniki bez zmian.');
        return;
      }
      try {
        await underLock(SCORE_FILE, async () => {
          const old = await readStored(SCORE_FILE);
          if (old !== null && old.length > 0 && !confirm('Zastąpić zapisane wyniki plikiem ' + file.name + '?')) return;
          await writeStored(SCORE_FILE, bytes);
          say('Wczytano ' + file.name + ' (' + bytes.length + ' B).');
        });
      } catch (err) {
        say('Nie udało się wczytać pliku: ' + err.message);
      }
    });
    if (!volume.read) keptVolume();
    showVolume();
    bar.hidden = false;
    layout();
    if (program) showPadKeys();
    record.ready = true;
    record.marks.laidOut = performance.now();
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('No offline copy: ' + e));
    }
  }

  // The program of the edition, its storage mounted and read while it
  // starts; first a recording to play back, when the address gives one.
  Promise.all([boot.loaded, location.hash ? givenRecording() : null]).then(([, given]) => {
    if (given && given.refused) {
      say(given.refused + ' Zaczyna się zwykła gra.');
      forgetGiven();
    } else if (given) {
      if (editionOf(given.text) !== edition && EDITIONS.includes(editionOf(given.text))) {
        // A link's recording made with the other edition plays there.
        if (location.hash.slice(1) === FILE_MARK) sessionStorage.setItem(PLAYBACK_KEY, given.text);
        toEditionOf(given.text, location.hash.slice(1));
        return;
      }
      played = given.text;
    }
    record.marks.scriptLoaded = performance.now();
    // The object handed in is the program's module itself.
    const mod = {
      host,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [() => { record.marks.preRun = performance.now(); }],
      // The clock starts with the program; keys reach it from here on.
      onRuntimeInitialized: () => {
        record.marks.started = performance.now();
        start = performance.now();
        hiddenTotal = 0;
        if (hiddenSince !== null) hiddenSince = start;
        keyBuffer = mod._malloc(KEY_BYTES);
        program = mod;
      },
      instantiateWasm: (imports, receive) => {
        record.marks.scriptRun = performance.now();
        boot.compiled.then((module) => { record.marks.compiled = performance.now(); return WebAssembly.instantiate(module, imports); })
          .then((instance) => { record.marks.instantiated = performance.now(); receive(instance); }, (e) => say('Nie udało się wczytać programu: ' + e));
        return {};
      },
      onAbort: (what) => say('Program przerwany: ' + what),
    };
    PeltravonixModule(mod);
  }, () => say('Nie udało się wczytać programu.'));
})();
