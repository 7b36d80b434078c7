// The page's layout in headless Chromium, on common browser windows and on a
// phone and a tablet (touch, portrait and landscape, with their notches and
// bars as safe-area insets): the picture's size (a whole multiple of the
// display's pixels where that fills three quarters of the room, else the
// largest that fits), as the screenshot shows it (every device pixel of a
// whole multiple the game's pixel; at other sizes each game pixel's middle
// its own colour), the touch controls a thumb's size, the bar beside the
// picture or out of the way, and nothing under the safe areas or over the
// picture.
//   node layout_test.mjs --site DIR --chromium EXE
import { launch, soon, until, watchErrors } from './browser.mjs';
import { canvasPixels, check, FAST, options as parse, SEED, W, H, run } from './game.mjs';
import { readPng } from './png.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['site', 'chromium'], 'layout_test.mjs');
const server = await serve(options.site);
const url = `http://127.0.0.1:${server.address().port}/?seed=${SEED}&test${FAST}`;
const browser = await launch(options.chromium);
const errors = [];

// name, CSS width and height, device pixel ratio, touch, safe-area insets;
// the picture's expected CSS size and whole multiple of device pixels (0: not
// a whole multiple), and where the bar goes.
const phone = { top: 47, bottom: 34 }, phoneSide = { left: 47, right: 47, bottom: 21 }, tablet = { top: 24, bottom: 20 };
const cases = [
  ['1080p window', 1920, 969, 1, false, null, 1280, 960, 2, 'side'],
  ['1536x730 window at 125 %', 1536, 730, 1.25, false, null, 973.33, 730, 0, 'side'],
  ['1000x800 window', 1000, 800, 1, false, null, 1000, 750, 0, 'below'],
  ['1400x1100 window', 1400, 1100, 1, false, null, 1280, 960, 2, 'below'],
  ['2600x1600 window', 2600, 1600, 1, false, null, 1920, 1440, 3, 'below'],
  ['500x400 window', 500, 400, 1, false, null, 500, 375, 0, 'overlay'],
  ['phone, portrait', 390, 844, 3, true, phone, 390, 292.5, 0, 'below'],
  ['phone, landscape', 844, 390, 3, true, phoneSide, 426.67, 320, 2, 'overlay'],
  ['tablet, portrait', 820, 1180, 2, true, tablet, 820, 615, 0, 'below'],
  ['tablet, landscape', 1180, 820, 2, true, tablet, 640, 480, 2, 'below'],
];

// No transition of the page's style (the bar fading in or out) under way.
const settled = () => document.getAnimations().length === 0;
const near = (a, b) => Math.abs(a - b) < 0.02;
const inside = (r, box) => r.x >= box.x - 0.01 && r.y >= box.y - 0.01 && r.x + r.w <= box.x + box.w + 0.01 &&
  r.y + r.h <= box.y + box.h + 0.01;
const apart = (a, b) => a.x + a.w <= b.x + 0.01 || b.x + b.w <= a.x + 0.01 || a.y + a.h <= b.y + 0.01 || b.y + b.h <= a.y + 0.01;

await run(browser, server, errors, async () => {
  for (const [name, width, height, ratio, touch, insets, pw, ph, whole, barWhere] of cases) {
    const page = await browser.newPage();
    watchErrors(page, errors);
    await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch });
    if (insets) await (await page.createCDPSession()).send('Emulation.setSafeAreaInsetsOverride', { insets });
    await page.goto(url);
    await until(page, () => window.peltravonix.ready, 'the page');
    // The menu, which stands still: a tap on the picture or a key ends the title.
    const shown = await page.evaluate(() => window.peltravonix.layout().picture);
    if (touch) await page.touchscreen.tap(shown.x + shown.w / 2, shown.y + shown.h / 2);
    else await page.keyboard.press('x');
    await until(page, () => window.peltravonix.waitingForKey, 'the menu');
    await soon(page, settled);
    const placed = await page.evaluate(() => {
      const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
      const shownControls = [...document.querySelectorAll('#touch button, #bar button, #bar .button, #bar a')]
        .filter((e) => e.offsetParent !== null && getComputedStyle(e).opacity !== '0').map(rect);
      const l = window.peltravonix.layout();
      const barShown = getComputedStyle(document.getElementById('bar')).opacity !== '0';
      return { l, controls: shownControls, bar: rect(document.getElementById('bar')), barShown,
        touchButtons: [...document.querySelectorAll('#touch button:not([hidden])')].map(rect),
        scroll: [window.scrollX, window.scrollY] };
    });
    const { l } = placed, pic = l.picture;
    check(near(pic.w, pw) && near(pic.h, ph) && l.whole === whole && (whole || l.enlarge === Math.ceil((pw * ratio) / W)),
      `${name}: the picture ${pw}x${ph} ` + (whole ? `(${whole} device pixels a pixel)` : `(enlarged ${Math.ceil((pw * ratio) / W)} times, then one smooth step down)`) +
      ` (${pic.w.toFixed(2)}x${pic.h.toFixed(2)}, enlarged ${l.enlarge})`);
    check(inside(pic, l.box), `${name}: the picture clear of the safe areas`);
    check(l.bar === barWhere && (barWhere === 'overlay' ? !placed.barShown : apart(placed.bar, pic) && inside(placed.bar, l.box)),
      `${name}: the bar ${barWhere === 'overlay' ? 'out of sight until wanted' : barWhere + ' the picture, clear of it and of the safe areas'} (${l.bar})`);
    if (touch) {
      const small = placed.touchButtons.filter((b) => b.w < 44 || b.h < 44).length;
      const over = placed.touchButtons.filter((b) => !apart(b, pic)).length;
      const outside = placed.touchButtons.filter((b) => !inside(b, l.box)).length;
      check(placed.touchButtons.length >= 15 && small === 0 && over === 0 && outside === 0,
        `${name}: ${placed.touchButtons.length} touch buttons, none under 44x44 (${small}), over the picture (${over}) or under a safe area (${outside})`);
      const barSmall = placed.controls.filter((b) => b.h < 44).length;
      check(barSmall === 0, `${name}: every button shown a thumb's size (${barSmall} under 44 high)`);
      if (barWhere === 'overlay') {
        // The bar out of sight comes at a tap on its button, and goes at the next.
        const opacity = () => page.$eval('#bar', (b) => getComputedStyle(b).opacity);
        await page.touchscreen.tap(...await page.$eval('#more', (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }));
        await soon(page, settled);
        const shownThen = await opacity();
        await page.touchscreen.tap(...await page.$eval('#more', (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }));
        await soon(page, settled);
        check(shownThen === '1' && await opacity() === '0', `${name}: the button ☰ shows the bar and hides it again`);
      }
    }

    // The screenshot's device pixels against the canvas.
    const canvas = await canvasPixels(page);
    const shot = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
    const x0 = Math.round(pic.x * ratio), y0 = Math.round(pic.y * ratio);
    const perPixel = (pic.w * ratio) / W;
    let wrong = 0, looked = 0;
    if (whole) {
      for (let y = 0; y < Math.round(pic.h * ratio); y++) for (let x = 0; x < Math.round(pic.w * ratio); x++) {
        looked++;
        if (shot.pixels[(y0 + y) * shot.width + x0 + x] !== canvas[Math.floor(y / whole) * W + Math.floor(x / whole)]) wrong++;
      }
    } else if (perPixel >= 1) {
      // The device pixel nearest each game pixel's middle is nearer its
      // colour than that of any of its neighbours: no pixel is lost in a blur.
      const distance = (a, b) => Math.abs((a >> 16) - (b >> 16)) + Math.abs(((a >> 8) & 255) - ((b >> 8) & 255)) + Math.abs((a & 255) - (b & 255));
      for (let j = 0; j < H; j++) for (let i = 0; i < W; i++) {
        looked++;
        const x = x0 + Math.round((i + 0.5) * perPixel - 0.5), y = y0 + Math.round((j + 0.5) * perPixel - 0.5);
        const seen = shot.pixels[y * shot.width + x], own = canvas[j * W + i];
        let lost = false;
        for (let dj = -1; dj <= 1; dj++) for (let di = -1; di <= 1; di++) {
          const c = canvas[Math.min(H - 1, Math.max(0, j + dj)) * W + Math.min(W - 1, Math.max(0, i + di))];
          if (c !== own && distance(seen, c) <= distance(seen, own)) lost = true;
        }
        if (lost) wrong++;
      }
    }
    if (looked) check(wrong === 0, `${name}: ` + (whole ? `each of ${looked} device pixels shows its game pixel` :
      `the middle of each of the ${looked} game pixels nearer its colour than its neighbours'`) + ` (${wrong} differ)`);
    await page.close();
  }
});
