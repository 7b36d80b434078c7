// The page of the game: loads the program of the chosen edition and is its
// host's outside world - the canvas, the keyboard, the clock and its waits,
// the sound, the score file in the browser's storage, and the final screen.
'use strict';
(() => {
  const W = 640, H = 480;
  const params = new URLSearchParams(location.search);
  const EDITIONS = ['1.01', '1.0'];
  const edition = EDITIONS.includes(params.get('edition')) ? params.get('edition') : '1.01';
  // A fixed seed of the random generator instead of the clock, as the replay
  // tool takes it: the same seed and keys give the same game.
  const fixedSeed = /^\d+$/.test(params.get('seed') || '') ? Number(params.get('seed')) >>> 0 : null;
  // Tests and measurements read what the page did through window.peltravonix.
  const testing = params.has('test');
  const DATA = '/peltravonix';
  const SCORE_FILE = DATA + '/wyniki.ini';

  document.title = 'PELTRAVONIX ' + edition;
  // The program's script and its code are fetched at once, the code compiled
  // while the script loads (a server that does not call it application/wasm
  // costs a copy).
  const wasm = 'peltravonix-' + edition + '.wasm';
  const compiled = WebAssembly.compileStreaming(fetch(wasm))
    .catch(() => fetch(wasm).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
  compiled.catch(() => {});
  const script = document.createElement('script');
  script.src = 'peltravonix-' + edition + '.js';
  document.body.appendChild(script);
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), textView = $('text'), statusLine = $('status');
  $('edition-' + edition).classList.add('current');
  const say = (text) => { statusLine.textContent = text; };

  const record = {
    edition, loadedAt: performance.now(), firstPicture: null, exitCode: null, report: null,
    cells: null, samples: [], speaker: [], frameWaits: [], framesShown: 0,
    firstPresents: [], presents: 0, keys: [], waitingForKey: false, marks: {},
    scoreFile: () => Array.from(program.FS.readFile(SCORE_FILE)),
    textRows: () => Array.from({ length: 25 }, (_, row) =>
      Array.from({ length: 80 }, (_, col) => cp852[record.cells[(row * 80 + col) * 2]]).join('')),
  };
  window.peltravonix = record;

  // The picture, crisp: a whole multiple of 640x480 in the display's own
  // pixels where the stage holds one, else as large as fits; centred on black.
  const screen = (() => { try { return canvas.getContext('2d', { alpha: false }); } catch (e) { return null; } })();
  const image = screen ? screen.createImageData(W, H) : null;
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const bw = stage.clientWidth, bh = stage.clientHeight;
    const whole = Math.floor(Math.min((bw * ratio) / W, (bh * ratio) / H));
    const scale = whole >= 1 ? whole / ratio : Math.min(bw / W, bh / H);
    const cw = W * scale, ch = H * scale;
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    canvas.style.left = Math.round((bw - cw) / 2) + 'px';
    canvas.style.top = Math.round((bh - ch) / 2) + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // The clock: milliseconds since the program started, standing still while
  // the tab is hidden, so a hidden game goes on where it was without a burst
  // of missed steps.
  let start = performance.now(), hiddenSince = document.hidden ? start : null, hiddenTotal = 0;
  const now = () => (hiddenSince !== null ? hiddenSince : performance.now()) - start - hiddenTotal;
  record.now = now;
  let shownAgain = [];
  const whenShown = () => new Promise((resolve) => shownAgain.push(resolve));
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      if (audio && unlocked) audio.suspend().catch(() => {});
    } else if (hiddenSince !== null) {
      hiddenTotal += performance.now() - hiddenSince;
      hiddenSince = null;
      if (audio && unlocked) audio.resume().catch(() => {});
      const waiting = shownAgain;
      shownAgain = [];
      waiting.forEach((resolve) => resolve());
    }
  });
  // A timer without the browser's clamp of nested timeouts where it can.
  const pause = (ms) => (window.scheduler && scheduler.postTask)
    ? scheduler.postTask(() => {}, { delay: ms })
    : new Promise((resolve) => setTimeout(resolve, ms));

  // Every animation frame the browser shows is counted, so a measurement can
  // tell how many frames passed between two retrace waits.
  if (testing) {
    const count = () => { record.framesShown++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  }

  // Sound: the program's samples, scheduled on the audio clock a little
  // ahead. Browsers let a page sound only after a key or a click; until then
  // nothing is played and the game keeps its timing.
  const LEAD = 0.04;  // seconds between a sample's clock time and its playing
  let audio = null, unlocked = false, anchor = null, nextSample = -1;
  try { audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' }); } catch (e) { audio = null; }
  const rate = audio ? audio.sampleRate : 48000;
  function unlock() {
    if (!audio || unlocked) return;
    unlocked = true;
    if (!document.hidden) audio.resume().catch(() => {});
  }
  if (audio) audio.onstatechange = () => { if (audio.state === 'running') unlocked = true; };
  function play(samples, first) {
    if (testing) record.samples.push({ first, data: Array.from(samples) });
    if (!audio || audio.state !== 'running') return;
    const n = samples.length;
    const buffer = audio.createBuffer(1, n, rate);
    const out = buffer.getChannelData(0);
    for (let i = 0; i < n; i++) out[i] = samples[i] / 32768;
    // Where the clock time of `first` plays; a sound that follows the one
    // before without a gap keeps its place, a new one is placed afresh when
    // the two clocks have drifted apart.
    const wanted = audio.currentTime + LEAD + (first - (now() * rate) / 1000) / rate;
    const kept = anchor === null ? null : anchor + first / rate;
    if (kept === null || kept < audio.currentTime || (first !== nextSample && Math.abs(kept - wanted) > 0.01)) {
      anchor = wanted - first / rate;
    }
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(Math.max(anchor + first / rate, audio.currentTime));
    nextSample = first + n;
  }

  // Keys: from the page as soon as it is there, no click needed. The game's
  // keys never scroll or leave the page; the browser's shortcuts stay its own.
  const KEY_BYTES = 32;
  let keyWaiter = null, program = null, keyBuffer = 0, ended = false;
  function keyDown(e) {
    unlock();
    if (ended) {
      if (e.key === 'Enter' && !e.altKey) { e.preventDefault(); startAgain(); }
      return;
    }
    if (!program || e.isComposing) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
    // The key's value goes in through a buffer of the program's own: a call
    // into the program while it waits must not allocate on its stack.
    const bytes = new TextEncoder().encode(e.key);
    if (bytes.length >= KEY_BYTES) return;
    program.HEAPU8.set(bytes, keyBuffer);
    program.HEAPU8[keyBuffer + bytes.length] = 0;
    // The action, and for a keystroke its character and scan code.
    const result = program._web_key(keyBuffer, mods);
    const action = result & 0xFF;
    if (action === 0) return;
    e.preventDefault();
    if (action === 3 && !e.repeat) toggleFullScreen();
    if (action === 2) {
      if (testing) record.keys.push([(result >> 8) & 0xFF, (result >> 16) & 0xFF]);
      record.waitingForKey = false;
      if (keyWaiter) keyWaiter();
    }
  }
  window.addEventListener('keydown', keyDown, true);
  window.addEventListener('pointerdown', unlock, true);

  // The score file lives in the browser's storage (IndexedDB) and is written
  // back there whenever the program has changed it.
  let keptFile = null, saving = Promise.resolve();
  function fileStamp(FS) {
    try { const s = FS.stat(SCORE_FILE); return s.size + ':' + s.mtime.getTime(); } catch (e) { return 'none'; }
  }
  function keep(FS) {
    saving = saving.then(() => new Promise((resolve) => FS.syncfs(false, (err) => {
      if (err) say('Nie udało się zapisać wyników w przeglądarce: ' + err);
      resolve();
    })));
    return saving;
  }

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
  // Code page 852 as text, for the screen without a canvas.
  const cp852 = (() => {
    const high = 'ÇüéâäůćçłëŐőîŹÄĆÉĹĺôöĽľŚśÖÜŤťŁ×čáíóúĄąŽžĘę¬źČş«»░▒▓│┤ÁÂĚŞ╣║╗╝Żż┐└┴┬├─┼Ăă╚╔╩╦╠═╬¤đĐĎËďŇÍÎě┘┌█▄ŢŮ▀ÓßÔŃńňŠšŔÚŕŰýÝţ´\u00AD˝˛ˇ˘§÷¸°¨˙űŘř■\u00A0';
    const table = [];
    for (let b = 0; b < 128; b++) table.push(b < 32 ? ' ' : String.fromCharCode(b));
    return table.concat(Array.from(high));
  })();

  function startAgain() {
    saving.then(() => location.reload());
  }
  $('again').addEventListener('click', startAgain);
  for (const b of document.querySelectorAll('button, .button')) b.addEventListener('mousedown', (e) => e.preventDefault());
  $('fullscreen').addEventListener('click', toggleFullScreen);

  // What the host asks of the page (host/web/web_host.cpp).
  const host = {
    now,
    seed() {
      if (fixedSeed !== null) return fixedSeed;
      const d = new Date();
      return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 + Math.floor(d.getMilliseconds() / 10);
    },
    openDisplay() { return screen !== null; },
    // The changed rectangle of the picture (RGBA, 640 a row).
    present(rgba, x, y, w, h) {
      if (!screen) return;
      for (let row = y; row < y + h; row++) {
        image.data.set(rgba.subarray((row * W + x) * 4, (row * W + x + w) * 4), (row * W + x) * 4);
      }
      screen.putImageData(image, 0, 0, x, y, w, h);
      if (record.firstPicture === null) record.firstPicture = performance.now();
      record.presents++;
      // A typed copy, made in a moment: the first tone is sounding meanwhile.
      if (testing && record.firstPresents.length < 2) record.firstPresents.push(image.data.slice());
    },
    async sleepUntil(t) {
      for (;;) {
        if (document.hidden) await whenShown();
        const left = t - now();
        if (left <= 0) return;
        await pause(left);
      }
    },
    nextFrame() {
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
    audioRate() { return rate; },
    play,
    speaker(t, hz) { if (testing) record.speaker.push([t, hz]); },
    keepFiles() {
      const stamp = fileStamp(program.FS);
      if (stamp !== keptFile) { keptFile = stamp; keep(program.FS); }
    },
    end(report, cells) {
      record.report = report;
      record.cells = Array.from(cells);
      if (!screen) showTextScreen(cells);
      if (report) say(report);
    },
    exit(code) {
      record.exitCode = code;
      ended = true;
      $('again').hidden = false;
    },
  };

  // Download and upload of the score file, byte for byte.
  $('download').addEventListener('click', () => {
    if (!program) return;
    let bytes;
    try { bytes = program.FS.readFile(SCORE_FILE); } catch (e) { say('Nie ma jeszcze pliku wyniki.ini.'); return; }
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'wyniki.ini';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });
  $('upload').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file || !program) return;
    const MOST = 1 << 20;
    if (file.size > MOST) { say('Plik ' + file.name + ' jest za duży (najwyżej 1 MB); wyniki bez zmian.'); return; }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let old = 0;
    try { old = program.FS.stat(SCORE_FILE).size; } catch (err) { old = 0; }
    if (old > 0 && !confirm('Zastąpić zapisane wyniki plikiem ' + file.name + '?')) return;
    try {
      program.FS.writeFile(SCORE_FILE, bytes);
    } catch (err) {
      say('Nie udało się wczytać pliku: ' + err);
      return;
    }
    keptFile = fileStamp(program.FS);
    await keep(program.FS);
    say('Wczytano ' + file.name + ' (' + bytes.length + ' B).');
  });

  window.addEventListener('error', (e) => say(String(e.message || e)));
  window.addEventListener('unhandledrejection', (e) => say(String(e.reason)));

  // The program of the edition, with the storage mounted and read in first.
  script.onerror = () => say('Nie udało się wczytać programu.');
  script.onload = () => {
    record.marks.scriptLoaded = performance.now();
    // The object handed in is the program's module itself.
    const mod = {
      host,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [() => {
        record.marks.preRun = performance.now();
        const FS = mod.FS;
        FS.mkdir(DATA);
        FS.mount(FS.filesystems.IDBFS, {}, DATA);
        FS.chdir(DATA);
        mod.addRunDependency('storage');
        FS.syncfs(true, (err) => {
          if (err) say('Pamięć przeglądarki niedostępna; wyniki nie przetrwają zamknięcia karty.');
          keptFile = fileStamp(FS);
          record.marks.storageRead = performance.now();
          mod.removeRunDependency('storage');
        });
      }],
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
        compiled.then((module) => { record.marks.compiled = performance.now(); return WebAssembly.instantiate(module, imports); })
          .then((instance) => receive(instance), (e) => say('Nie udało się wczytać programu: ' + e));
        return {};
      },
      onAbort: (what) => say('Program przerwany: ' + what),
    };
    PeltravonixModule(mod);
  };
})();
