// The page on a phone (Chromium's touch emulation, 390x844 at three device
// pixels a pixel), played by taps alone as a new player would: a whole game
// from the title to the score table and the farewell, every screen as the
// replay tool shows it for the same keys, the score file as it writes it
// (on the page's faster clock); sound from the first tap, a held button
// repeating like a held key, the controls hidden by a real key and back at
// the next touch, and no scroll or zoom from any tap.
//   node touch_test.mjs --edition E --site DIR --replay TOOL --chromium EXE --work DIR
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { launch, sleep, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, FAST, options as parse, replay, samePicture, SEED, whenWaiting, run } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'replay', 'chromium', 'work'], 'touch_test.mjs');
const { edition, work } = options;
const server = await serve(options.site);
const url = `http://127.0.0.1:${server.address().port}/?edition=${edition}&seed=${SEED}&test`;
const browser = await launch(options.chromium);
const errors = [];

async function phone(rate = '') {
  const page = await browser.newPage();
  watchErrors(page, errors);
  await page.evaluateOnNewDocument(() => {
    window.soundsStarted = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.soundsStarted++;
      return start.apply(this, args);
    };
  });
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await (await page.createCDPSession()).send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34 } });
  await page.goto(url + rate);
  await until(page, () => window.peltravonix.ready, 'the page');
  return page;
}
// The middle of a touch button (by its key) or of the picture.
const middle = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
});
const button = (key) => `#touch button[data-key="${key}"]`;
const picture = (page) => page.evaluate(() => {
  const p = window.peltravonix.layout().picture;
  return [p.x + p.w / 2, p.y + p.h / 2];
});
async function tap(page, where, what) {
  const [x, y] = await where;
  await whenWaiting(page, what, () => page.touchscreen.tap(x, y));
}

await run(browser, server, errors, async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });

  const game = replay(options.replay, work, 'taps',
    '<enter><shot:menu>s<shot:difficulty>a<shot:battlefield><space><enter><space><enter><shot:roundend>k<shot:table><enter><enter>k');
  const page = await phone(FAST);
  check(await page.$eval('#touch', (t) => !t.hidden), 'on a touch screen the page shows its touch controls');
  const labels = await page.$$eval('#touch button[data-key]', (bs) => bs.map((b) => `${b.dataset.key}=${b.textContent}`));
  check(labels.join('|') === 'ArrowUp=kąt +1↑|ArrowLeft=siła −1←|ArrowRight=siła +1→|ArrowDown=kąt −1↓|' +
    'PageDown=siła −30PgDn|PageUp=siła +30PgUp| =Strzałspacja|s=(S)tarts|k=(K)onieck|a=ł(A)twya|r=ś(R)ednir|' +
    't=(T)rudnyt|n=(N)astępna turan|m=(M)enum|w=(W)yjdz do DOSUw', `each button says what it does and its key (${labels.join('|')})`);

  // The title ends on a tap on the picture, which gives Enter.
  await page.touchscreen.tap(...await picture(page));
  await until(page, () => window.peltravonix.waitingForKey, 'the menu');
  check(JSON.stringify(await page.evaluate(() => window.peltravonix.keys.map((k) => k.slice(0, 2)))) === '[[13,28]]',
    'a tap on the picture is the key Enter');
  samePicture(await canvasPixels(page), game.shots.menu, 'menu');
  await tap(page, middle(page, button('s')), '(S)tart');
  samePicture(await canvasPixels(page), game.shots.difficulty, 'difficulty');
  await tap(page, middle(page, button('a')), 'ł(A)twy');
  samePicture(await canvasPixels(page), game.shots.battlefield, 'battlefield');
  await tap(page, middle(page, button(' ')), 'Strzał');
  await tap(page, picture(page), 'the end of the exchange');
  await tap(page, middle(page, button(' ')), 'Strzał');
  await tap(page, picture(page), 'the end of the exchange');
  samePicture(await canvasPixels(page), game.shots.roundend, 'round end');
  await tap(page, middle(page, button('k')), '(K)oniec');
  samePicture(await canvasPixels(page), game.shots.table, 'score table');
  await tap(page, picture(page), 'the table');
  await tap(page, picture(page), 'the table');
  await tap(page, middle(page, button('k')), '(K)oniec');
  await until(page, () => window.peltravonix.exitCode !== null, 'the end of the program');
  const stored = readFileSync(join(game.dir, 'wyniki.ini'));
  check(await page.evaluate(() => window.peltravonix.exitCode) === 0 &&
    Buffer.from(await page.evaluate(() => window.peltravonix.storedScores())).equals(stored),
    `a game played by taps alone stores its score as the replay tool does (${JSON.stringify(stored.toString('latin1'))})`);
  check(await page.evaluate(() => window.scrollX === 0 && window.scrollY === 0 && window.visualViewport.scale === 1),
    'no tap scrolled or zoomed the page');
  await page.close();

  // On the real clock, which sounds: silent until the first tap, the menu's
  // beep heard after it.
  const held = await phone();
  const [tx, ty] = await picture(held);
  const silent = await held.evaluate(() => window.soundsStarted);
  await held.touchscreen.tap(tx, ty);
  await tap(held, middle(held, button('s')), '(S)tart');
  check(silent === 0 && await held.evaluate(() => window.soundsStarted) > 0,
    `silent before the first tap, the menu's beep heard after it (${silent} sounds before)`);
  // A held button repeats as a held key does, and stops when let go.
  await tap(held, middle(held, button('a')), 'ł(A)twy');
  const before = await held.evaluate(() => window.peltravonix.keys.length);
  const [rx, ry] = await middle(held, button('ArrowRight'));
  await held.touchscreen.touchStart(rx, ry);
  await sleep(1500);
  await held.touchscreen.touchEnd();
  await sleep(100);
  const repeated = await held.evaluate((n) => window.peltravonix.keys.slice(n).map((k) => k.slice(0, 2).join(',')), before);
  await sleep(300);
  const after = await held.evaluate(() => window.peltravonix.keys.length);
  check(repeated.length > 5 && repeated.every((k) => k === '0,77') && after === before + repeated.length,
    `"siła +1" held 1.5 s gives Right again and again (${repeated.length} times) and nothing once let go`);
  // Held while the page is hidden (the player switched away), the button
  // stops repeating; nothing comes meanwhile or on coming back.
  await held.touchscreen.touchStart(rx, ry);
  await sleep(700);
  const other = await browser.newPage();
  await other.bringToFront();
  const hiddenFrom = await held.evaluate(() => window.peltravonix.keys.length);
  await sleep(2000);
  await held.bringToFront();
  await sleep(700);
  const hiddenTo = await held.evaluate(() => window.peltravonix.keys.length);
  await held.touchscreen.touchEnd();
  await other.close();
  check(hiddenTo === hiddenFrom, `a button held while the page is hidden repeats no more (${hiddenTo - hiddenFrom} keys)`);
  // A double tap on the picture zooms nothing.
  await held.touchscreen.tap(tx, ty);
  await held.touchscreen.tap(tx, ty);
  await sleep(300);
  check(await held.evaluate(() => window.visualViewport.scale === 1 && window.scrollY === 0), 'a double tap zooms nothing');

  // A real key hides the controls and the picture grows; the next touch
  // brings them back and is no key.
  const small = await held.evaluate(() => window.peltravonix.layout().picture.h);
  await held.keyboard.press('ArrowUp');
  await sleep(100);
  const hidden = await held.evaluate(() => [document.getElementById('touch').hidden, window.peltravonix.layout().picture.h]);
  const keysThen = await held.evaluate(() => window.peltravonix.keys.length);
  await held.touchscreen.tap(tx, 500);
  await sleep(100);
  const back = await held.evaluate(() => [document.getElementById('touch').hidden, window.peltravonix.keys.length]);
  check(hidden[0] && hidden[1] >= small && !back[0] && back[1] === keysThen,
    `a key hides the controls (picture ${small.toFixed(1)} then ${hidden[1].toFixed(1)} high), the next touch brings them back and is no key`);
  await held.close();

});
