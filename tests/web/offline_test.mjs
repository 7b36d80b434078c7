// The page installed for offline play, in headless Chromium, on a copy of the
// page's folder: after one visit the service worker keeps the whole folder,
// and the page, reloaded with the network gone, plays a game and keeps its
// score; the manifest names the game and its icons; a new build put in the
// folder (made whole by the build's own seal.cmake) is taken at the next
// load and every file then comes from it; a folder caught between two
// builds is refused, and the page stays whole on the build it had.
//   node offline_test.mjs --edition E --site DIR --page DIR --icons DIR --cmake EXE --replay TOOL --chromium EXE --work DIR
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, sleep, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, options as parse, replay, samePicture, SEED, type, run } from './game.mjs';
import { readPng } from './png.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'page', 'icons', 'cmake', 'replay', 'chromium', 'work'], 'offline_test.mjs');
const { edition, work } = options;
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
const site = join(work, 'site');
cpSync(options.site, site, { recursive: true });
const seal = () => execFileSync(options.cmake, [`-DSITE=${site}`, `-DPAGE=${options.page}`, `-DICONS=${options.icons}`,
  '-P', join(options.page, '..', 'seal.cmake')]);

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/?edition=${edition}&seed=${SEED}&test`;
const browser = await launch(options.chromium);
const errors = [];
const builds = [];
const page = await browser.newPage();
page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
page.on('pageerror', (e) => errors.push(`page: ${e.message}`));
// Every file the page asks for, with the build it asks for.
page.on('request', (r) => { if (r.resourceType() !== 'document') builds.push(r.url()); });
await page.setViewport({ width: 1000, height: 800 });

// The page loaded: its build, and the builds its files were asked of.
async function load(reload = true) {
  builds.length = 0;
  if (reload) await page.reload(); else await page.goto(url);
  await until(page, () => window.peltravonix.firstPicture !== null, 'the first picture');
  const build = await page.evaluate(() => window.peltravonix.build);
  // The browser's own requests aside: the worker's script, the manifest's
  // icons (asked of whatever build is newest).
  const asked = builds.filter((u) => !u.endsWith('/sw.js') && !/\/icon-(192|512)\.png$/.test(u));
  return { build, whole: asked.length >= 4 && asked.every((u) => new URL(u).searchParams.get('build') === build) };
}
const controlled = () => until(page, () => navigator.serviceWorker.controller !== null, 'the service worker', 20000);
// Until the service worker of a build other than `build` is the active one.
const activeBuildIsNot = (build) => page.waitForFunction(async (old) => {
  const listed = await (await caches.open('peltravonix-builds')).match('builds');
  return listed !== undefined && (await listed.json()).at(-1) !== old;
}, { timeout: 20000, polling: 50 }, build);
const css = () => page.evaluate(async () => (await (await fetch(`peltravonix.css?build=${window.peltravonix.build}`)).text()));

await run(browser, server, errors, async () => {
  const first = await load(false);
  await controlled();
  check(first.whole, `the page's files come from its build (${first.build})`);
  const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
  const icons = manifest.icons.map((i) => [i.sizes, readPng(readFileSync(join(site, i.src)))]);
  check(manifest.name === 'PELTRAVONIX' && manifest.display === 'fullscreen' && manifest.orientation === 'landscape' &&
    icons.map(([s, png]) => `${s}=${png.width}x${png.height}`).join() === '192x192=192x192,512x512=512x512',
    `the manifest names the game, full screen, landscape, its icons 192 and 512 pixels (${icons.map(([s]) => s)})`);
  // The icons are the 32-pixel icon's pixels, each a square.
  const small = readPng(readFileSync(join(site, 'icon-32.png')));
  const squares = icons.every(([, png]) => png.pixels.every((c, i) =>
    c === small.pixels[Math.floor(Math.floor(i / png.width) * 32 / png.height) * 32 + Math.floor((i % png.width) * 32 / png.width)]));
  check(squares, 'the icons of 192 and 512 pixels are the 32-pixel icon enlarged');

  // No network: the page still loads and plays, and keeps the score.
  await page.setOfflineMode(true);
  const offline = await load();
  check(offline.build === first.build && offline.whole, 'with no network the page loads, all of it from its build');
  const game = replay(options.replay, work, 'offline', 'x s a <space> x <space> x k <shot:table> x x k');
  await page.keyboard.press('x');
  for (const key of ['s', 'a', 'Space', 'x', 'Space', 'x', 'k']) await type(page, key);
  samePicture(await canvasPixels(page), game.shots.table, 'offline, the score table');
  await sleep(300);
  const stored = readFileSync(join(game.dir, 'wyniki.ini'));
  await load();
  check(Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(stored),
    `offline, the score is kept (${JSON.stringify(stored.toString('latin1'))})`);
  await page.setOfflineMode(false);

  // A new build in the folder: the next load finds it, the one after runs it.
  appendFileSync(join(site, 'peltravonix.css'), '/* the second build */\n');
  seal();
  const during = await load();
  await activeBuildIsNot(first.build);
  const second = await load();
  check(during.build === first.build && during.whole && second.build !== first.build && second.whole &&
    (await css()).includes('the second build'),
    `a new build is taken at the next load (${during.build}, then ${second.build}), every file of it`);

  // A folder caught between two builds: the third build's worker with a file
  // of the second. Its install fails; the page stays on the second build.
  // The workers' lives, from the browser's side.
  const workers = await page.createCDPSession();
  const statuses = new Map();
  workers.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
    for (const v of versions) statuses.set(v.versionId, [...(statuses.get(v.versionId) || []), v.status]);
  });
  await workers.send('ServiceWorker.enable');
  const secondCss = readFileSync(join(site, 'peltravonix.css'));
  appendFileSync(join(site, 'peltravonix.css'), '/* the third build */\n');
  seal();
  const thirdCss = readFileSync(join(site, 'peltravonix.css'));
  writeFileSync(join(site, 'peltravonix.css'), secondCss);
  await sleep(200);
  const known = new Set(statuses.keys());
  const refused = () => [...statuses.entries()].filter(([id, s]) => !known.has(id) && s.at(-1) === 'redundant')
    .map(([, s]) => s.filter((status, i) => status !== s[i - 1]));
  await load();
  for (let i = 0; i < 200 && refused().length === 0; i++) await sleep(50);
  const lives = refused();
  const mixed = await load();
  check(lives.length === 1 && !lives[0].includes('activated') && mixed.build === second.build && mixed.whole &&
    !(await css()).includes('the third build'),
    `a folder of two builds is refused (its worker ${lives[0]?.join(' → ')}): the page stays whole on its build (${mixed.build})`);
  // Made whole, the folder's build is taken.
  writeFileSync(join(site, 'peltravonix.css'), thirdCss);
  await load();
  await activeBuildIsNot(second.build);
  const third = await load();
  check(third.build !== second.build && third.whole && (await css()).includes('the third build'),
    `the folder made whole, its build is taken (${third.build})`);

});
