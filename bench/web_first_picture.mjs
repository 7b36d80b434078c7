// The game page's first picture against the smallest page that draws one
// picture with the same emscripten (bench/web_minimal, built here), in
// headless Chromium: each load cold (a fresh browser context: no cache, no
// stored data, no service worker), the two pages taking turns.
//   node bench/web_first_picture.mjs [BUILD] [LOADS]   (BUILD: build/, LOADS: 20 each)
// Prints the medians of the time from the navigation's start to the first
// picture (put on the canvas) and to the frame that shows it being ready
// (its animation frame; the game's page lays itself out in it), their
// ratios, and for the game page the medians of the moments on the way (its
// files arrived, the program compiled, started). Both pages in a 1280x1024
// window, where the game shows its picture twice its size, by the browser.
// Then the game's page kept by its service worker, reloaded online and with
// no network in turns: the medians to its first picture.
//
// A cold load's tab is opened bare: no DevTools domain is enabled on it, and
// it is only asked, by evaluating expressions, what it has recorded. With
// the Runtime domain on (as a puppeteer page has it) every Error the page
// makes captures a detailed stack trace, for which V8 parses again every
// function on the stack (3 ms once, when the game's program had a file
// system that made its error objects at start); no player's browser does
// that.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep, until } from '../tests/web/browser.mjs';
import { serve } from '../host/web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] || 'build');
const loads = Number(process.argv[3] || 20);
const site = join(build, 'web');

// The minimal page, built as the game's programs are: optimised, for the web.
const minimal = mkdtempSync(join(tmpdir(), 'peltravonix-minimal-'));
copyFileSync(join(here, 'web_minimal', 'index.html'), join(minimal, 'index.html'));
execFileSync('em++', ['-O3', '-sENVIRONMENT=web', join(here, 'web_minimal', 'main.cpp'), '-o', join(minimal, 'minimal.js')],
  { env: { ...process.env, NODE_PATH: process.env.NODE_PATH || '/usr/share/nodejs' }, stdio: 'inherit' });

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const gameServer = await serve(site), minimalServer = await serve(minimal);
const browser = await launch('/usr/bin/chromium');
const pages = {
  game: { url: `http://127.0.0.1:${gameServer.address().port}/`,
    first: '[window.peltravonix.firstPicture, window.peltravonix.marks.laidOut]',
    ready: 'window.peltravonix?.marks.laidOut != null', times: [], frames: [], marks: {} },
  minimal: { url: `http://127.0.0.1:${minimalServer.address().port}/`, first: '[window.firstPicture, window.firstFrame]',
    ready: 'window.firstFrame != null', times: [], frames: [], marks: {} },
};
const MOMENTS = `(() => {
  const out = {};
  for (const r of performance.getEntriesByType('resource')) out[r.name.replace(/^.*\\//, '').replace(/\\?.*/, '') + ' arrived'] = r.responseEnd;
  const nav = performance.getEntriesByType('navigation')[0];
  out['index.html arrived'] = nav.responseEnd;
  out['document parsed'] = nav.domInteractive;
  for (const [name, t] of Object.entries(window.peltravonix?.marks || {})) out[name] = t;
  return out;
})()`;

// One cold load in a fresh context, its tab bare: the first picture's time,
// and the moments on the way.
const root = await browser.target().createCDPSession();
async function load(which) {
  const { browserContextId } = await root.send('Target.createBrowserContext', { disposeOnDetach: true });
  try {
    const { targetId } = await root.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await root.send('Target.attachToTarget', { targetId, flatten: true });
    const tab = root.connection().session(sessionId);
    const value = async (expression) => (await tab.send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
    await tab.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 1024, deviceScaleFactor: 1, mobile: false });
    await tab.send('Page.navigate', { url: which.url });
    for (const began = Date.now(); !(await value(which.ready)); await sleep(10)) {
      if (Date.now() - began > 20000) throw new Error(`timed out waiting for the first picture of ${which.url}`);
    }
    const [picture, frame] = await value(which.first);
    which.times.push(picture);
    which.frames.push(frame);
    for (const [name, t] of Object.entries(await value(MOMENTS))) (which.marks[name] ||= []).push(t);
  } finally {
    await root.send('Target.disposeBrowserContext', { browserContextId });
  }
}

try {
  // One load of each first, not counted: the server's and the disk's caches warm.
  await load({ ...pages.game, times: [], frames: [], marks: {} });
  await load({ ...pages.minimal, times: [], frames: [], marks: {} });
  for (let i = 0; i < loads; i++) {
    const order = i % 2 ? ['minimal', 'game'] : ['game', 'minimal'];
    for (const name of order) await load(pages[name]);
  }
  const game = median(pages.game.times), least = median(pages.minimal.times);
  console.log(`first picture, cold, median of ${loads}: game ${game.toFixed(1)} ms, minimal page ${least.toFixed(1)} ms, ` +
    `ratio ${(game / least).toFixed(2)}`);
  const gameFrame = median(pages.game.frames), leastFrame = median(pages.minimal.frames);
  console.log(`the frame that shows it ready (the game's page laid out), median: game ${gameFrame.toFixed(1)} ms, ` +
    `minimal page ${leastFrame.toFixed(1)} ms, ratio ${(gameFrame / leastFrame).toFixed(2)}`);
  console.log(`  game: min ${Math.min(...pages.game.times).toFixed(1)}, max ${Math.max(...pages.game.times).toFixed(1)}; ` +
    `minimal: min ${Math.min(...pages.minimal.times).toFixed(1)}, max ${Math.max(...pages.minimal.times).toFixed(1)}`);
  for (const [label, which] of Object.entries(pages)) {
    const moments = Object.entries(which.marks).map(([name, ts]) => [name, median(ts)]).sort((a, b) => a[1] - b[1]);
    console.log(`  ${label}, medians: ` + moments.map(([name, t]) => `${name} ${t.toFixed(1)}`).join(', '));
  }

  // With the page kept by its service worker: loads online and with no
  // network, in turns, after one visit that installed the worker.
  const kept = await browser.createBrowserContext();
  const page = await kept.newPage();
  await page.setViewport({ width: 1280, height: 1024 });
  await page.goto(pages.game.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const byNetwork = { online: [], offline: [] };
  for (let i = 0; i < loads; i++) {
    for (const mode of i % 2 ? ['offline', 'online'] : ['online', 'offline']) {
      await page.setOfflineMode(mode === 'offline');
      await page.reload();
      await until(page, () => window.peltravonix?.firstPicture != null, 'the first picture');
      byNetwork[mode].push(await page.evaluate(() => window.peltravonix.firstPicture));
    }
  }
  await kept.close();
  console.log(`first picture from the service worker's copy, median of ${loads}: online ${median(byNetwork.online).toFixed(1)} ms, ` +
    `offline ${median(byNetwork.offline).toFixed(1)} ms`);
} finally {
  await browser.close();
  gameServer.close();
  minimalServer.close();
  rmSync(minimal, { recursive: true, force: true });
}
