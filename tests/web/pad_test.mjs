// The page played from a gamepad alone (a scripted pad of the browsers'
// standard layout in headless Chromium): a whole game from the title to the
// score table and the farewell, every screen as the replay tool shows it for
// the same keys, the score file as it writes it; the left stick as the
// arrows, a held button repeating, the pad's keys shown on the page, the
// touch controls hidden, and A starting again after the end.
//   node pad_test.mjs --edition E --site DIR --replay TOOL --chromium EXE --work DIR
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launch, sleep, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, FAST, options as parse, replay, samePicture, SEED, whenWaiting, run } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'replay', 'chromium', 'work'], 'pad_test.mjs');
const { edition, work } = options;
const server = await serve(options.site);
const url = `http://127.0.0.1:${server.address().port}/?edition=${edition}&seed=${SEED}&test${FAST}`;
const browser = await launch(options.chromium);
const errors = [];

// The standard layout's buttons and axes.
const A = 0, B = 1, LT = 6, START = 9;

async function withPad() {
  const page = await browser.newPage();
  watchErrors(page, errors);
  // One pad, its buttons and sticks set by the test.
  await page.evaluateOnNewDocument(() => {
    const pad = {
      id: 'scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      axes: [0, 0, 0, 0],
    };
    window.scriptedPad = pad;
    // As browsers do, the pad shows only once it has been used.
    let shown = false;
    Object.defineProperty(navigator, 'getGamepads', { value: () => [shown ? pad : null, null, null, null] });
    window.setPadButton = (i, down) => { pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 }; pad.timestamp++; };
    window.connectPad = () => {
      shown = true;
      window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: pad }));
    };
  });
  await page.setViewport({ width: 1400, height: 900, isMobile: true, hasTouch: true });
  await page.goto(url);
  await until(page, () => window.peltravonix.ready, 'the page');
  return page;
}
// An input held until the page has taken its key, then let go and seen so
// at the page's next looks at the pad: one key. set(arg, down) in the page
// holds it or lets it go.
async function once(page, set, arg) {
  await page.evaluate(() => { window.keysBefore = window.peltravonix.keys.length; });
  await page.evaluate(set, arg, true);
  await until(page, () => window.peltravonix.keys.length > window.keysBefore, 'the key of a pad input');
  await page.evaluate(set, arg, false);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}
const press = (page, button) => once(page, (b, down) => window.setPadButton(b, down), button);
const pushLeft = (page) => once(page, (_, down) => { window.scriptedPad.axes[0] = down ? -0.9 : 0; }, null);
const push = (page, button, what) => whenWaiting(page, what, () => press(page, button));

await run(browser, server, errors, async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });

  const game = replay(options.replay, work, 'pad',
    '<space><shot:menu>s<shot:difficulty>a<shot:battlefield><space><space><space><space><shot:roundend>k<shot:table><space><space>k');
  const page = await withPad();
  const touchBefore = await page.$eval('#touch', (t) => !t.hidden);
  await page.evaluate(() => window.connectPad());
  await sleep(100);
  const shown = await page.evaluate(() => ({
    touch: !document.getElementById('touch').hidden,
    help: !document.getElementById('padhelp').hidden,
    rows: [...document.querySelectorAll('#padkeys tr')].map((r) => r.textContent),
  }));
  check(touchBefore && !shown.touch, 'a gamepad connected hides the touch controls');
  check(shown.help && shown.rows.includes('A (dolny)Strzał (spacja)') && shown.rows.includes('Start(S)tart (s)') &&
    shown.rows.includes('krzyżak ↑, lewa gałka ↑kąt +1 (↑)') && shown.rows.length === 15,
    `the page shows what each of the pad's buttons does (${shown.rows.join('; ')})`);

  await press(page, A);
  await until(page, () => window.peltravonix.waitingForKey, 'the menu');
  samePicture(await canvasPixels(page), game.shots.menu, 'menu');
  await push(page, START, 'Start');
  samePicture(await canvasPixels(page), game.shots.difficulty, 'difficulty');
  await push(page, LT, 'LT');
  samePicture(await canvasPixels(page), game.shots.battlefield, 'battlefield');
  // The left stick pushed right: the key Right, the power up by one; held,
  // again and again.
  const before = await page.evaluate(() => window.peltravonix.keys.length);
  await page.evaluate(() => { window.scriptedPad.axes[0] = 0.9; });
  await sleep(1200);
  await page.evaluate(() => { window.scriptedPad.axes[0] = 0; });
  await sleep(100);
  const right = await page.evaluate((n) => window.peltravonix.keys.slice(n).map((k) => k.slice(0, 2).join(',')), before);
  check(right.length > 3 && right.every((k) => k === '0,77'), `the left stick held right gives Right again and again (${right.length} times)`);
  // Back to the power the replay's game fires with.
  for (let i = 0; i < right.length; i++) await pushLeft(page);
  const back = await page.evaluate((n) => window.peltravonix.keys.slice(n).map((k) => k.slice(0, 2).join(',')), before + right.length);
  check(back.length === right.length && back.every((k) => k === '0,75'), `pushed left as often, Left as often (${back.length})`);
  await until(page, () => window.peltravonix.waitingForKey, 'the aim');
  for (const what of ['fire', 'the end of the exchange', 'fire', 'the end of the exchange']) await push(page, A, what);
  samePicture(await canvasPixels(page), game.shots.roundend, 'round end');
  await push(page, B, 'B');
  samePicture(await canvasPixels(page), game.shots.table, 'score table');
  await push(page, A, 'the table');
  await push(page, A, 'the table');
  await push(page, B, 'B');
  await until(page, () => window.peltravonix.exitCode !== null, 'the end of the program');
  const stored = readFileSync(join(game.dir, 'wyniki.ini'));
  check(await page.evaluate(() => window.peltravonix.exitCode) === 0 &&
    Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(stored),
    `a game played from the pad alone stores its score as the replay tool does (${JSON.stringify(stored.toString('latin1'))})`);
  await Promise.all([page.waitForNavigation(), page.evaluate((b) => window.setPadButton(b, true), A)]);
  await until(page, () => window.peltravonix.firstPicture !== null, 'the first picture again');
  check(true, 'after the end, A starts again');
  await page.close();

});
