// The page's side of the round trips between the hosts (tests/window's
// record_test.py, scenario hosts), in headless Chromium, the page's score
// file first loaded with --scores:
//   --play FILE: plays the recording FILE from its link to its end; writes
//     the page's picture at every wait for a key (look-N.png, by the look of
//     its keys) and its score file (wyniki.ini, where the program opened one) into --out.
//   --record FILE: plays a short game (one round) in the page and writes its
//     recording to FILE and the score file it stored to --out/wyniki.ini.
//   node hosts.mjs --edition E --site DIR --chromium EXE --scores FILE --out DIR (--play FILE | --record FILE)
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { launch, until, watchErrors } from './browser.mjs';
import { check, FAST, options as parse, run, SEED, type } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'chromium', 'scores', 'out'], 'hosts.mjs');
const { edition, out } = options;
const server = await serve(options.site);
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch(options.chromium);
const errors = [];
async function open(url) {
  const page = await browser.newPage();
  watchErrors(page, errors);
  await page.goto(url);
  await until(page, () => window.peltravonix?.firstPresents.length > 0, 'the first picture');
  return page;
}
const ended = (page) => until(page, () => window.peltravonix.exitCode !== null, 'the end of the program', 120000);
// A recording played to its end: the pictures at its waits are compared,
// not its pace, so the page's clock runs at its fastest.
const PLAYBACK_RATE = '&rate=100';
const linkData = (bytes) => bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

await run(browser, server, errors, async () => {
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  const page = await open(`${origin}?edition=${edition}&seed=${SEED}&test${FAST}`);
  await (await page.$('#upload')).uploadFile(options.scores);
  await until(page, () => document.getElementById('status').textContent.startsWith('Wczytano'), 'the score file loaded');

  if (options.play) {
    await page.close();
    const recording = readFileSync(options.play);
    const link = `#nagranie=${linkData(deflateSync(recording))}`;
    const watch = await open(`${origin}?edition=${edition}&test${PLAYBACK_RATE}${link}`);
    await ended(watch);
    const playback = await watch.evaluate(() => window.peltravonix.playback);
    for (const { look, png } of playback.shots) writeFileSync(join(out, `look-${look}.png`), Buffer.from(png));
    const scores = await watch.evaluate(() => { try { return window.peltravonix.scoreFile(); } catch (e) { return null; } });
    if (scores) writeFileSync(join(out, 'wyniki.ini'), Buffer.from(scores));
    check(playback.mismatch === null && await watch.evaluate(() => window.peltravonix.exitCode) === 0,
      `the page played the recording to its end (${playback.shots.length} waits for a key, ` +
      `${playback.mismatch === null ? 'as recorded' : playback.mismatch})`);
    await watch.close();
  } else {
    // The title, the menu, the difficulty, a round with two hits, its end,
    // the score table, the menu left.
    await page.keyboard.press('x');
    for (const key of ['s', 'a', 'Space', 'x', 'Space', 'x', 'k', 'x', 'x', 'k']) await type(page, key);
    await ended(page);
    writeFileSync(options.record, await page.evaluate(() => window.peltravonix.recording()));
    writeFileSync(join(out, 'wyniki.ini'), Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())));
    check(await page.evaluate(() => window.peltravonix.exitCode) === 0, 'the game in the page ended');
    await page.close();
  }
});
