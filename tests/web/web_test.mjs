// The web build played in headless Chromium as a player would: the screens
// pixel for pixel against the replay tool's shots for the same seed and keys,
// the keyboard, a short game whose score survives a reload, the score file's
// download and upload, the farewell text screen cell by cell, the sound
// against the synthesiser and none before the first key, no canvas, and no
// error in the browser's console.
//   node web_test.mjs --edition E --site DIR --replay TOOL --render TOOL --chromium EXE --work DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, sleep, soon, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, downloadsTo, FAST, options as parse, replay as replayIn, samePicture, SEED, type, W, run } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'replay', 'render', 'chromium', 'work'], 'web_test.mjs');
const { edition, work } = options;
const replay = (name, keys, files) => replayIn(options.replay, work, name, keys, files);

const server = await serve(options.site);
const base = `http://127.0.0.1:${server.address().port}/?edition=${edition}&seed=${SEED}&test`;
const browser = await launch(options.chromium);
const errors = [];
async function open(url = base) {
  const page = await browser.newPage();
  watchErrors(page, errors);
  // Each sound the page starts on the browser's audio clock, counted, with
  // its loudest sample as the browser is given it.
  await page.evaluateOnNewDocument(() => {
    window.soundsStarted = 0;
    window.heard = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.soundsStarted++;
      const data = this.buffer.getChannelData(0);
      window.heard.push({ length: data.length, peak: data.reduce((most, v) => Math.max(most, Math.abs(v)), 0) });
      return start.apply(this, args);
    };
  });
  await page.setViewport({ width: 1000, height: 800 });
  await page.goto(url);
  return page;
}

await run(browser, server, errors, async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });

  // One game: the title, the menu, the difficulty, the battlefield, a round
  // with two hits, the round-end screen, the score table, the menu again.
  const first = replay('first', `<shot:title>x<shot:menu>s<shot:difficulty>a<shot:battlefield><space>x<space>x<shot:roundend>k<shot:table>xxk`);
  const page = await open();
  check(await page.title() === `PELTRAVONIX ${edition}`, 'the page is titled with the name and the edition');
  await until(page, () => window.peltravonix.firstPresents.length > 0, 'the first picture');
  samePicture(await canvasPixels(page, true), first.shots.title, 'title');
  // Silent until the first key: the title tune's first note is made (and
  // goes on in time) but the browser is given nothing to play.
  await soon(page, () => window.peltravonix.samples.length > 0);
  const silent = await page.evaluate(() => [window.peltravonix.samples.length, window.soundsStarted]);
  check(silent[0] > 0 && silent[1] === 0,
    `before the first key the page plays nothing (${silent[1]} sounds started for ${silent[0]} made)`);
  // No click first: the keys reach the game as soon as the page is there.
  await page.keyboard.press('x');
  await until(page, () => window.peltravonix.waitingForKey, 'the menu');
  samePicture(await canvasPixels(page), first.shots.menu, 'menu');
  await type(page, 's');
  samePicture(await canvasPixels(page), first.shots.difficulty, 'difficulty');
  await type(page, 'a');
  samePicture(await canvasPixels(page), first.shots.battlefield, 'battlefield');
  for (const key of ['Space', 'x', 'Space', 'x']) await type(page, key);
  samePicture(await canvasPixels(page), first.shots.roundend, 'round end');
  await type(page, 'k');
  samePicture(await canvasPixels(page), first.shots.table, 'score table');
  await type(page, 'x');
  await type(page, 'x');
  const stored = readFileSync(join(first.dir, 'wyniki.ini'));
  check(Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(stored),
    `the score file holds what the replay tool wrote (${JSON.stringify(stored.toString('latin1'))})`);

  // The sound so far against the synthesiser's own rendering of the same
  // speaker changes, sample for sample.
  const sound = await page.evaluate(() => ({ speaker: window.peltravonix.speaker, samples: window.peltravonix.samples }));
  const lastChunk = sound.samples[sound.samples.length - 1];
  const endSample = lastChunk.first + lastChunk.data.length;
  const changes = `${(endSample * 1000) / 48000}\n` + sound.speaker.map(([t, hz]) => `${t} ${hz}`).join('\n') + '\n';
  const wav = join(work, 'page-sound.wav');
  execFileSync(options.render, [wav], { input: changes });
  const expected = new Int16Array(readFileSync(wav).buffer.slice(44));
  const heard = new Int16Array(endSample);
  for (const { first: at, data } of sound.samples) heard.set(data, at);
  let differ = 0;
  for (let i = 0; i < endSample; i++) if (heard[i] !== expected[i]) differ++;
  const tones = sound.speaker.filter(([, hz]) => hz > 0).length;
  check(tones > 20 && expected.length === endSample && differ === 0,
    `the page played the synthesiser's samples for its ${tones} tones (${differ} of ${endSample} samples differ)`);
  const heardAfter = await page.evaluate(() => window.soundsStarted);
  check(heardAfter > 0, `after the first key the page sounds (${heardAfter} sounds started)`);

  // The farewell: the text screen cell by cell, on the canvas as in the cells.
  await type(page, 'k');
  await until(page, () => window.peltravonix.exitCode !== null, 'the end of the program');
  check(await page.evaluate(() => window.peltravonix.exitCode) === 0, 'the program ends with exit code 0');
  const rows = await page.evaluate(() => window.peltravonix.textRows());
  const printed = first.output.split('\n');
  let wrong = 0;
  for (let r = 0; r < 25; r++) if (rows[r].trimEnd() !== (printed[r] || '')) wrong++;
  check(wrong === 0, `the farewell's 25 rows are the replay tool's (${wrong} differ)`);
  const cells = await page.evaluate(() => window.peltravonix.cells);
  const box = (r, c) => (r >= 10 && r <= 14 && c >= 20 && c <= 62) || (r >= 11 && r <= 14 && c === 63) ||
    (r === 15 && c >= 21 && c <= 63);
  let badAttr = 0;
  for (let r = 1; r <= 25; r++) for (let c = 1; c <= 80; c++) {
    if (cells[((r - 1) * 80 + (c - 1)) * 2 + 1] !== (box(r, c) ? 0x70 : 0x0F)) badAttr++;
  }
  check(badAttr === 0, `the farewell's colours: white on black, the box black on light grey (${badAttr} cells differ)`);
  const shown = await canvasPixels(page);
  const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  let badCells = 0;
  for (let r = 0; r < 25; r++) for (let c = 0; c < 80; c++) {
    const attr = cells[(r * 80 + c) * 2 + 1], ch = cells[(r * 80 + c) * 2];
    const fg = palette[attr & 15], bg = palette[(attr >> 4) & 7];
    const seen = new Set();
    for (let y = 0; y < 16; y++) for (let x = 0; x < 8; x++) seen.add(shown[(40 + r * 16 + y) * W + c * 8 + x]);
    const allowed = [...seen].every((v) => v === fg || v === bg);
    const shaded = ch !== 177 || (seen.has(fg) && seen.has(bg));
    if (!allowed || !shaded) badCells++;
  }
  check(badCells === 0, `the canvas shows each of the 2000 cells in its two colours (${badCells} differ)`);
  check(await page.$eval('#again', (b) => !b.hidden), 'a button offers to start again');

  // Enter starts again; loaded again, the browser still holds the score: the
  // next game's table has both (a game on the faster clock: what it sounds
  // like was heard above).
  await page.keyboard.press('Enter');
  await page.waitForNavigation();
  await until(page, () => window.peltravonix.firstPresents.length > 0, 'the first picture after the reload');
  await page.goto(base + FAST);
  await until(page, () => window.peltravonix.firstPresents.length > 0, 'the first picture on the faster clock');
  const second = replay('second', 'xsa<space>x<space>xk<shot:table>xxk', { 'wyniki.ini': stored });
  await page.keyboard.press('x');
  for (const key of ['s', 'a', 'Space', 'x', 'Space', 'x', 'k']) await type(page, key);
  samePicture(await canvasPixels(page), second.shots.table, 'score table after a reload');

  // Download and upload, byte for byte.
  const download = await downloadsTo(page, join(work, 'downloads'));
  await page.click('#scores > summary');
  const downloaded = await download(() => page.click('#download'));
  check(downloaded.name === 'wyniki.ini' && downloaded.bytes.equals(readFileSync(join(second.dir, 'wyniki.ini'))),
    'the score file downloads byte for byte');
  const upload = join(work, 'upload.ini');
  const uploaded = Buffer.from('5\r\n12\r\n7\r\n\x1a junk', 'latin1');
  writeFileSync(upload, uploaded);
  page.once('dialog', (d) => d.accept());
  await (await page.$('#upload')).uploadFile(upload);
  await until(page, () => document.getElementById('status').textContent.startsWith('Wczytano'), 'the upload');
  check(Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(uploaded),
    'an uploaded score file is stored byte for byte');
  // A file that is plainly no score file (a picture chosen by mistake) is
  // asked about first; declined, the scores stay as they were.
  const picture = join(work, 'shot.png');
  writeFileSync(picture, Buffer.from('\x89PNG\r\n\x1a\n\0\0\0\rIHDR', 'latin1'));
  let asked = '';
  page.once('dialog', (d) => { asked = d.message(); d.dismiss(); });
  await (await page.$('#upload')).uploadFile(picture);
  await until(page, () => document.getElementById('status').textContent.startsWith('Nie wczytano'), 'the refused upload');
  check(asked.includes('shot.png') && asked.includes('nie wygląda na plik wyników'), `the question asked: "${asked}"`);
  check(Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(uploaded),
    'a declined upload leaves the stored score file as it was');
  await page.close();

  // The keyboard: the one keystroke table behind the browser's key values;
  // the game's keys kept from the page, the browser's shortcuts left to it.
  const keys = await open();
  await until(keys, () => window.peltravonix.waitingForKey !== undefined && window.peltravonix.firstPresents.length > 0, 'the page');
  const table = [
    // key, modifiers, keystroke or null (the browser's)
    ['s', {}, [0x73, 31]], ['S', { shiftKey: true }, [0x53, 31]], ['ą', {}, [0xA5, 0]],
    ['Ł', { shiftKey: true }, [0x9D, 0]], ['ż', { altKey: true, altGraph: true }, [0xBE, 0]],
    [' ', {}, [32, 57]], ['ArrowUp', {}, [0, 72]], ['PageDown', {}, [0, 81]],
    ['ArrowLeft', { ctrlKey: true }, [0, 115]], ['x', { altKey: true }, [0, 45]], ['F1', {}, [0, 59]],
    ['F5', {}, null], ['r', { ctrlKey: true }, null], ['w', { ctrlKey: true }, null], ['Tab', { ctrlKey: true }, null],
  ];
  const results = await keys.evaluate((table) => table.map(([key, mods]) => {
    const before = window.peltravonix.keys.length;
    const e = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...mods });
    if (mods.altGraph) Object.defineProperty(e, 'getModifierState', { value: (m) => m === 'AltGraph' });
    document.body.dispatchEvent(e);
    const got = window.peltravonix.keys.slice(before);
    return { prevented: e.defaultPrevented, got: got.length ? got[0].slice(0, 2) : null };
  }), table);
  table.forEach(([key, mods, want], i) => {
    const { prevented, got } = results[i];
    const name = `${Object.keys(mods).join('+')}${Object.keys(mods).length ? '+' : ''}${key}`;
    if (want) check(prevented && got && got[0] === want[0] && got[1] === want[1], `key ${name} gives ${want} (got ${got})`);
    else check(!prevented && got === null, `key ${name} stays the browser's`);
  });
  // A Polish letter typed on the keyboard itself.
  const typed = await keys.createCDPSession();
  await typed.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'ę', text: 'ę' });
  await typed.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'ę' });
  const last = await keys.evaluate(() => window.peltravonix.keys.at(-1));
  check(last && last[0] === 0xA9, `the letter ę typed gives its code page 852 byte 0xA9 (got ${last})`);
  for (const key of ['ArrowDown', 'PageDown', 'Space', 'End']) await keys.keyboard.press(key);
  check(await keys.evaluate(() => window.scrollY === 0 && document.scrollingElement.scrollTop === 0),
    'the game keys do not scroll the page');
  // Full screen on F11 and Alt+Enter, and back.
  await keys.keyboard.press('F11');
  await soon(keys, () => document.fullscreenElement);
  const full = await keys.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
  await keys.keyboard.down('Alt');
  await keys.keyboard.press('Enter');
  await keys.keyboard.up('Alt');
  await soon(keys, () => !document.fullscreenElement);
  const back = await keys.evaluate(() => document.fullscreenElement);
  check(full === 'stage' && back === null, `F11 shows the picture full screen, Alt+Enter leaves it (${full}, ${back})`);
  await keys.close();

  // The volume: F9 quieter, F10 louder, F7 mute and back, in steps of 10 %,
  // never a key of the game's; what the browser plays is the game's sound
  // scaled, the same samples at the same places; the level is kept for the
  // next visit.
  const loud = await open();
  await until(loud, () => window.peltravonix.speaker.length >= 3, 'the title tune');
  await loud.keyboard.press('x');
  await until(loud, () => window.peltravonix.waitingForKey, 'the menu');
  const keysBefore = await loud.evaluate(() => window.peltravonix.keys.length);
  const levels = [];
  for (const key of ['F9', 'F9', 'F10', 'F7', 'F7']) {
    await loud.keyboard.press(key);
    levels.push(await loud.evaluate(() => `${window.peltravonix.volume.level}${window.peltravonix.volume.muted ? ' muted' : ''}`));
  }
  check(levels.join(', ') === '90, 80, 90, 90 muted, 90' && await loud.evaluate((n) => window.peltravonix.keys.length === n, keysBefore) &&
    await loud.$eval('#volume', (v) => v.value) === '90', `F9, F9, F10, F7, F7: ${levels.join(', ')} %, no key for the game, the slider at 90`);
  // At the aim, the same 20 ms beep (Right: power 501) at 100 % and at 90 %,
  // the other between them (Left: 500), and muted.
  for (const key of ['s', 'a']) await type(loud, key);
  const beep = async (key) => {
    const n = await loud.evaluate(() => [window.peltravonix.samples.length, window.heard.length]);
    await type(loud, key);
    // The beep made, and played unless it was made silent.
    await loud.waitForFunction(([samples, heard]) => window.peltravonix.samples.length > samples &&
      (window.heard.length > heard || window.peltravonix.samples[samples].gain === 0), { timeout: 20000, polling: 10 }, n);
    return loud.evaluate(([samples, heard]) => ({ made: window.peltravonix.samples.slice(samples), heard: window.heard.slice(heard) }), n);
  };
  await loud.keyboard.press('F10');
  const atFull = await beep('ArrowRight');
  await beep('ArrowLeft');
  await loud.keyboard.press('F9');
  const quieter = await beep('ArrowRight');
  await loud.keyboard.press('F7');
  const muted = await beep('ArrowLeft');
  await loud.keyboard.press('F7');
  const one = (b) => b.made.length === 1 && b.heard.length === 1 && b.heard[0].length === b.made[0].data.length;
  const peak = Math.max(...atFull.made[0].data.map(Math.abs)) / 32768;
  check(one(atFull) && one(quieter) && atFull.made[0].data.join() === quieter.made[0].data.join() &&
    atFull.heard[0].length === 960 && Math.abs(atFull.heard[0].peak - peak) < 1e-6 && Math.abs(quieter.heard[0].peak - 0.9 * peak) < 1e-6,
    `a beep at 100 % and at 90 %: the same ${atFull.heard[0]?.length} samples made and played, heard at ${atFull.heard[0]?.peak.toFixed(4)} and ${quieter.heard[0]?.peak.toFixed(4)}`);
  check(muted.made.length === 1 && muted.made[0].gain === 0 && muted.heard.length === 0, 'muted, the beep is made and nothing played');
  await loud.close();
  // Opened again: the level kept.
  const reopened = await open();
  await until(reopened, () => window.peltravonix.ready, 'the page');
  check(await reopened.$eval('#volume', (v) => v.value) === '90' && await reopened.evaluate(() => window.peltravonix.volume.level) === 90,
    'opened again, the page keeps the level: 90 %');
  await reopened.close();

  // A hidden tab: the browser stops it, the game's clock stands still, and
  // when it is shown again the game goes on where it was, without a burst of
  // the steps it missed.
  const title = await open();
  await until(title, () => window.peltravonix.presents > 0, 'the title');
  await sleep(1200);
  const paceBefore = await title.evaluate(() => window.peltravonix.presents);
  await sleep(300);
  const pace = (await title.evaluate(() => window.peltravonix.presents)) - paceBefore;
  const other = await browser.newPage();
  const before = await title.evaluate(() => [window.peltravonix.now(), window.peltravonix.presents]);
  await other.bringToFront();
  await sleep(1500);
  const hidden = await title.evaluate(() => [document.visibilityState, window.peltravonix.presents]);
  await title.bringToFront();
  const again = await title.evaluate(() => [window.peltravonix.now(), window.peltravonix.presents]);
  await sleep(300);
  const after = await title.evaluate(() => window.peltravonix.presents);
  await other.close();
  check(hidden[0] === 'hidden' && hidden[1] - before[1] <= 1 && again[0] - before[0] < 500,
    `hidden for 1.5 s the game stands still (${hidden[1] - before[1]} pictures, its clock ${(again[0] - before[0]).toFixed(0)} ms on)`);
  check(after - again[1] <= pace * 2 + 10,
    `shown again it goes on at its pace (${after - again[1]} pictures in 300 ms, ${pace} before)`);
  await title.close();

  // No canvas to draw on: error 1 on the text screen, shown as text.
  const bare = await browser.newPage();
  watchErrors(bare, errors);
  await bare.evaluateOnNewDocument(() => { HTMLCanvasElement.prototype.getContext = () => null; });
  await bare.goto(base);
  await until(bare, () => window.peltravonix.exitCode !== null, 'the end without a canvas');
  const text = await bare.$eval('#text', (t) => (t.hidden ? '' : t.textContent));
  const code = await bare.evaluate(() => window.peltravonix.exitCode);
  const line = text.split('\n')[0].trimEnd();
  const noDisplay = spawnSync(options.replay, ['--no-display']);
  check(line === 'błąd nr. 1:brak karty graficznej' && noDisplay.stdout.toString() === line + '\n' &&
    code === noDisplay.status,
    `without a canvas the page shows error 1 and ends as the replay tool without a display does (${JSON.stringify(line)}, ${code})`);
  await bare.close();

});
