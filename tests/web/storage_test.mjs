// The score file in the browser's storage, in headless Chromium, tried as a
// hostile user tries it: two tabs each storing a game keep both lines, and
// each tab's table shows the file as it is stored then; with the origin's
// quota at one byte a score is not stored and the game says so (the run
// time's error 101 in the score's place, the reason on the page), the line
// waits and is stored with the next game once the quota is back, and Enter
// and the button start again; the site's data cleared between two games of
// one tab lets the next game store its line.
//   node storage_test.mjs --edition E --site DIR --replay TOOL --chromium EXE --work DIR
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launch, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, FAST, options as parse, replay as replayIn, run, samePicture, SEED, type } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'replay', 'chromium', 'work'], 'storage_test.mjs');
const { edition, work } = options;
const replay = (name, keys, files) => replayIn(options.replay, work, name, keys, files);

const server = await serve(options.site);
const origin = `http://127.0.0.1:${server.address().port}`;
const url = `${origin}/?edition=${edition}&seed=${SEED}&test${FAST}`;
const browser = await launch(options.chromium);
const errors = [];
async function open() {
  const page = await browser.newPage();
  watchErrors(page, errors);
  await page.setViewport({ width: 1000, height: 800 });
  await page.goto(url);
  await until(page, () => window.peltravonix.firstPresents.length > 0, 'the first picture');
  return page;
}
// A round with two hits, to its end screen; then ending the game stores 2.
const ROUND = ['s', 'a', 'Space', 'x', 'Space', 'x'];
async function toRoundEnd(page) {
  await page.keyboard.press('x');
  for (const key of ROUND) await type(page, key);
}
const stored = async (page) => {
  const bytes = await page.evaluate(() => window.peltravonix.storedScores());
  return bytes === null ? null : Buffer.from(bytes).toString('latin1');
};
const cdp = async (page, method, params) => (await page.createCDPSession()).send(method, params);

await run(browser, server, errors, async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  const line = readFileSync(join(replay('one', 'xsa<space>x<space>xk<shot:table>xxk').dir, 'wyniki.ini')).toString('latin1');
  const table = (name, before) => replay(name, 'xsa<space>x<space>xk<shot:table>xxk', { 'wyniki.ini': before }).shots.table;

  // Two tabs, each at a round's end; the first stores, then the second:
  // the second's table has both lines, and so has the stored file.
  const first = await open();
  await toRoundEnd(first);
  const second = await open();
  await second.bringToFront();
  await toRoundEnd(second);
  await first.bringToFront();
  await type(first, 'k');
  samePicture(await canvasPixels(first), table('tab1', ''), 'the first tab\'s table: its line');
  await second.bringToFront();
  await type(second, 'k');
  samePicture(await canvasPixels(second), table('tab2', line), 'the second tab\'s table: both lines');
  await first.close();
  await second.close();
  const fresh = await open();
  check(await stored(fresh) === line + line, `two tabs storing keep both lines (${JSON.stringify(await stored(fresh))})`);
  await fresh.close();

  // The quota at one byte: the score is not stored, and the game says so.
  const clearing = await browser.newPage();
  await cdp(clearing, 'Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
  await clearing.close();
  const full = await open();
  await cdp(full, 'Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
  for (let attempt = 1; attempt <= 2; attempt++) {
    await toRoundEnd(full);
    await full.keyboard.press('k');
    await until(full, () => window.peltravonix.exitCode !== null, 'the end of the program');
    const [code, report, said, waiting] = await full.evaluate(() => [window.peltravonix.exitCode, window.peltravonix.report,
      document.getElementById('status').textContent, window.peltravonix.pendingScores()]);
    check(code === 101 && /^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.$/.test(report) &&
      said.startsWith(report + ' Nie udało się zapisać wyniku w pamięci przeglądarki') && waiting === line.repeat(attempt) &&
      await full.$eval('#again', (b) => !b.hidden),
      `quota of one byte, game ${attempt}: error 101 in the score's place and on the page (${JSON.stringify(said)}), ` +
      `${attempt} line${attempt > 1 ? 's' : ''} waiting (${JSON.stringify(waiting)})`);
    // Start again: Enter the first time, the button the second.
    if (attempt === 2) await cdp(full, 'Storage.overrideQuotaForOrigin', { origin });
    await Promise.all([full.waitForNavigation(), attempt === 1 ? full.keyboard.press('Enter') : full.click('#again')]);
    await until(full, () => window.peltravonix.firstPresents.length > 0, 'the page started again');
  }
  // The quota back: the next game stores the lines that waited and its own.
  await toRoundEnd(full);
  await type(full, 'k');
  samePicture(await canvasPixels(full), table('quota', line + line), 'the quota back: the table with the lines that waited');
  check(await stored(full) === line + line + line && await full.evaluate(() => window.peltravonix.pendingScores()) === '',
    `the quota back: the two lines that waited are stored with the game's own (${JSON.stringify(await stored(full))})`);
  await full.close();

  // The site's data cleared between two games of one tab: the next game
  // stores its line in the storage made anew, and so does the one after
  // (the lines of the three games as the replay tool's run of them stores).
  const games = readFileSync(join(replay('three', 'xsa<space>x<space>xkxx sa<space>x<space>xkxx sa<space>x<space>xk<shot:table>xxk').dir,
    'wyniki.ini')).toString('latin1').split(/(?<=\r\n)/);
  const cleared = await open();
  await toRoundEnd(cleared);
  await type(cleared, 'k');
  await type(cleared, 'x');
  await cdp(cleared, 'Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
  for (const key of ['x', ...ROUND, 'k']) await type(cleared, key);
  check(await stored(cleared) === games[1], `after the site's data was cleared the next game stores its line (${JSON.stringify(await stored(cleared))})`);
  for (const key of ['x', 'x', ...ROUND, 'k']) await type(cleared, key);
  check(await stored(cleared) === games[1] + games[2], `and the game after it too (${JSON.stringify(await stored(cleared))})`);
  await cleared.close();
});
