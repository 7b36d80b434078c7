// What the browser tests share: their options, their checks, the replay
// tool's shots to compare the page with, the page's canvas, and keys typed
// as a player types them.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, until } from './browser.mjs';
import { readIndexedPng } from './png.mjs';

export const SEED = 1;
// With &test: the page's clock this many times faster, for the tests that
// check pictures, keys and files rather than the game's pace and sound (a
// recording made so is played back so, at the same pace).
export const FAST = '&rate=25';
export const W = 640, H = 480;

// --name value pairs; every name in `required` must be given.
export function options(required, usage) {
  const given = {};
  for (let i = 2; i < process.argv.length; i += 2) given[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  for (const name of required) {
    if (!given[name]) { console.error(`${usage}: --${name} is missing`); process.exit(64); }
  }
  return given;
}

let failures = 0;
export function check(ok, what) {
  if (!ok) { failures++; console.log(`FAIL ${what}`); } else console.log(`ok   ${what}`);
}
// Runs a test's body; then no error may have reached the browser's console,
// the browser and the server are closed, and the test ends with its
// failures counted (an exception thrown is one).
export async function run(browser, server, errors, body) {
  let error = null;
  try {
    await body();
    check(errors.length === 0, `no error in the browser's console${errors.length ? ': ' + errors.join('; ') : ''}`);
  } catch (e) {
    error = e;
  } finally {
    await browser.close();
    server.close();
  }
  if (error) { failures++; console.log(`FAIL ${error.stack || error}`); }
  console.log(failures ? `${failures} failed` : 'all passed');
  process.exit(failures ? 1 : 0);
}

// The replay tool in a fresh folder under `work`: its shots by name and what
// it left there.
export function replay(tool, work, name, keys, files = {}) {
  const dir = join(work, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [file, bytes] of Object.entries(files)) writeFileSync(join(dir, file), bytes);
  const output = execFileSync(tool, ['--seed', String(SEED), '--keys', keys, '--shots', dir], { cwd: dir });
  const shots = {};
  for (const f of readdirSync(dir)) if (f.endsWith('.png')) shots[f.slice(0, -4)] = readIndexedPng(join(dir, f));
  return { dir, output: output.toString('utf8'), shots };
}

// The replay tool playing `recording` back in a fresh folder under `work`:
// its exit code, output and score file, and its shots as PNG bytes, each
// wait for a key by the look of its keys (--key-wait-shots) and the screen
// it ended on (end).
export function replayRecording(tool, work, name, recording, files = {}) {
  const dir = join(work, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const [file, bytes] of Object.entries(files)) writeFileSync(join(dir, file), bytes);
  writeFileSync(join(dir, 'game.rec'), recording);
  const run = spawnSync(tool, ['--play', 'game.rec', '--shots', '.', '--key-wait-shots', '--end-shot'], { cwd: dir });
  const shots = {};
  for (const f of readdirSync(dir)) if (f.endsWith('.png')) shots[f.slice(0, -4)] = readFileSync(join(dir, f));
  const scores = join(dir, 'wyniki.ini');
  return {
    dir, code: run.status, output: run.stdout.toString('utf8'), errors: run.stderr.toString('utf8'), shots,
    scoreFile: existsSync(scores) ? readFileSync(scores) : null,
  };
}
// The looks of a recording's keys, in order.
export const keyLooks = (recording) => recording.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[1]));

// The canvas as 0xRRGGBB values; with `first`, the program's first picture
// instead. The bytes cross from the page as base64 text: as an array of a
// million numbers they took half a second.
export async function canvasPixels(page, first = false) {
  const base64 = await page.evaluate((first) => {
    const c = document.getElementById('screen');
    const rgba = first ? window.peltravonix.firstPresents[0] : c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < rgba.length; i += 0x8000) text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
    return btoa(text);
  }, first);
  return fromRgba(Buffer.from(base64, 'base64'));
}
function fromRgba(rgba) {
  const out = new Uint32Array(rgba.length / 4);
  for (let i = 0; i < out.length; i++) out[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return out;
}
export function samePicture(shown, shot, what) {
  if (!shot) { check(false, `${what}: the replay tool made no shot`); return; }
  let differ = 0, first = -1;
  for (let i = 0; i < W * H; i++) if (shown[i] !== shot.pixels[i]) { differ++; if (first < 0) first = i; }
  check(shot.width === W && shot.height === H && differ === 0,
    `${what}: the page shows the replay tool's shot` +
    (differ ? ` (${differ} pixels differ, first at ${first % W},${Math.floor(first / W)})` : ''));
}

// Does `act` once the program waits for a key, then waits until it waits
// again (or has ended).
export async function whenWaiting(page, what, act) {
  await until(page, () => window.peltravonix.waitingForKey, `the program waiting before ${what}`);
  await act();
  await until(page, () => window.peltravonix.waitingForKey || window.peltravonix.exitCode !== null,
    `the program waiting after ${what}`);
}
export const type = (page, key) => whenWaiting(page, key, () => page.keyboard.press(key));

// What the page downloads goes to `dir`: the function returned does `act`
// and gives the file it downloaded, by the name the page gave it and its
// bytes (each download is kept under a name of its own, so two of one name
// are both seen).
export async function downloadsTo(page, dir) {
  mkdirSync(dir, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: dir, eventsEnabled: true });
  const names = new Map(), done = [];
  cdp.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') done.push(e.guid); });
  return async (act) => {
    const seen = done.length;
    await act();
    for (let i = 0; i < 500 && done.length === seen; i++) await sleep(20);
    if (done.length === seen) throw new Error('the page downloaded nothing');
    const guid = done[seen];
    return { name: names.get(guid), bytes: readFileSync(join(dir, guid)) };
  };
}
