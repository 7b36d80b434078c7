// The web build's figures in headless Chromium, run by hand after a build
// with the web build on (scripts/test.sh builds it):
//   node bench/web_timing.mjs [BUILD]        (BUILD: build/ by default)
// Prints the time from the page's load to its first picture (five loads), the
// folder's size (and gzipped), the main thread's load at the menu and during
// a shell flight, in 1.01 the frames shown per retrace wait over a flight and
// the spread of their intervals, and the tones' lengths in the page's sound
// against whole milliseconds, the title tune's first note on each of the
// five loads among them; and a tap's way into the game in touch emulation.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, sleep, until } from '../tests/web/browser.mjs';
import { serve } from '../host/web/serve.mjs';

const build = resolve(process.argv[2] || 'build');
const site = join(build, 'web');
const RATE = 48000;

let raw = 0, packed = 0;
for (const f of readdirSync(site)) {
  const bytes = readFileSync(join(site, f));
  if (!statSync(join(site, f)).isFile()) continue;
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`web folder: ${(raw / 1024).toFixed(0)} KiB, gzipped ${(packed / 1024).toFixed(0)} KiB (both editions)`);

const server = await serve(site);
const browser = await launch('/usr/bin/chromium');
const base = (edition) => `http://127.0.0.1:${server.address().port}/?edition=${edition}&seed=1&test`;
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  const sd = Math.sqrt(s.reduce((a, b) => a + (b - mean) ** 2, 0) / s.length);
  return `n ${s.length}, min ${s[0].toFixed(2)}, median ${s[s.length >> 1].toFixed(2)}, max ${s[s.length - 1].toFixed(2)}, sd ${sd.toFixed(2)}`;
};

async function busy(page, cdp, during) {
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = performance.now(), b0 = await metric();
  await during();
  const t1 = performance.now(), b1 = await metric();
  return { load: (100 * (b1 - b0) * 1000) / (t1 - t0), seconds: (t1 - t0) / 1000 };
}

async function press(page, key) {
  await until(page, () => window.peltravonix.waitingForKey, `waiting before ${key}`);
  await page.keyboard.press(key);
}

// The page up to the aim, then one shot; `test` lets the page keep what the
// measurements read (its frame counter costs a little processor time).
async function toTheFlight(page, edition, test, cdp) {
  await page.goto(base(edition) + (test ? '&test' : ''));
  await until(page, () => window.peltravonix.firstPicture !== null, 'the first picture');
  await page.keyboard.press('x');
  await until(page, () => window.peltravonix.waitingForKey, 'the menu');
  // A second for the page to settle after the title's end.
  await sleep(1000);
  const menu = cdp ? await busy(page, cdp, () => sleep(5000)) : null;
  await press(page, 's');
  await press(page, 'a');
  await until(page, () => window.peltravonix.waitingForKey, 'the aim');
  const waitsBefore = await page.evaluate(() => window.peltravonix.frameWaits.length);
  const fly = async () => {
    await page.keyboard.press('Space');
    await sleep(50);
    await until(page, () => window.peltravonix.waitingForKey, 'the end of the flight', 30000);
  };
  const flight = cdp ? await busy(page, cdp, fly) : (await fly(), null);
  return { menu, flight, waitsBefore };
}

try {
  for (const edition of ['1.01', '1.0']) {
    const firsts = [], notes = [];
    for (let i = 0; i < 5; i++) {
      const page = await browser.newPage();
      await page.goto(base(edition));
      await until(page, () => window.peltravonix.firstPicture !== null, 'the first picture');
      firsts.push(await page.evaluate(() => window.peltravonix.firstPicture));
      await until(page, () => window.peltravonix.speaker.length >= 2, 'the title tune');
      notes.push(await page.evaluate(() => window.peltravonix.speaker[1][0] - window.peltravonix.speaker[0][0]));
      await page.close();
    }
    console.log(`${edition} first picture after load, ms: ${stats(firsts)}`);
    console.log(`${edition} the title tune's first note (100 ms), held ms: ${notes.map((n) => n.toFixed(1)).join(', ')}`);

    let page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const { menu, flight } = await toTheFlight(page, edition, false, cdp);
    console.log(`${edition} main thread busy at the menu: ${menu.load.toFixed(2)} % over ${menu.seconds.toFixed(1)} s`);
    console.log(`${edition} main thread busy during the shell flight: ${flight.load.toFixed(2)} % over ${flight.seconds.toFixed(2)} s`);
    await page.close();

    page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    const { waitsBefore } = await toTheFlight(page, edition, true, null);
    if (edition === '1.01') {
      const waits = (await page.evaluate(() => window.peltravonix.frameWaits)).slice(waitsBefore);
      const frames = [], intervals = [];
      for (let i = 1; i < waits.length; i++) {
        frames.push(waits[i].frame - waits[i - 1].frame);
        intervals.push(waits[i].t - waits[i - 1].t);
      }
      const ones = frames.filter((f) => f === 1).length;
      console.log(`1.01 flight: ${waits.length} retrace waits; frames shown per wait: ${ones} of ${frames.length} one, others ${JSON.stringify(frames.filter((f) => f !== 1))}`);
      console.log(`1.01 flight: interval between retrace waits, ms: ${stats(intervals)}`);
    }
    // Tones: each held pitch's length in samples against whole milliseconds.
    const speaker = await page.evaluate(() => window.peltravonix.speaker);
    const at = (t) => Math.round((t * RATE) / 1000);
    let exact = 0, tones = 0, worst = 0;
    for (let i = 0; i + 1 < speaker.length; i++) {
      if (speaker[i][1] === 0) continue;
      tones++;
      const held = speaker[i + 1][0] - speaker[i][0];
      const error = at(speaker[i + 1][0]) - at(speaker[i][0]) - Math.round(held) * (RATE / 1000);
      if (error === 0) exact++;
      else console.log(`  tone ${speaker[i][1].toFixed(1)} Hz at ${speaker[i][0].toFixed(1)} ms held ${held.toFixed(2)} ms`);
      worst = Math.max(worst, Math.abs(error));
    }
    console.log(`${edition} tones: ${exact} of ${tones} a whole number of ms to the sample; largest deviation ${worst} samples`);
    await page.close();
  }

  // A tap in Chromium's touch emulation (a phone, 390x844 at 3): from the
  // touch event's time to its key in the program's buffer, and to the next
  // picture drawn (the aim's power shown one more).
  const phone = await browser.newPage();
  await phone.evaluateOnNewDocument(() => {
    window.touches = [];
    window.pictures = [];
    window.addEventListener('pointerdown', (e) => window.touches.push(e.timeStamp), true);
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.pictures.push(performance.now());
      return put.apply(this, args);
    };
  });
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.goto(base('1.01'));
  await until(phone, () => window.peltravonix.ready, 'the page');
  const centre = (selector) => phone.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  const tapWaiting = async (selector) => {
    await until(phone, () => window.peltravonix.waitingForKey, `waiting before ${selector}`);
    await phone.touchscreen.tap(...await centre(selector));
  };
  await phone.touchscreen.tap(...await centre('#screen:not([hidden]), #view:not([hidden])'));
  for (const key of ['s', 'a']) await tapWaiting(`#touch button[data-key="${key}"]`);
  const toKey = [], toPicture = [];
  for (let i = 0; i < 20; i++) {
    await tapWaiting('#touch button[data-key="ArrowRight"]');
    await sleep(150);
    const [touched, key, picture] = await phone.evaluate(() => {
      const t = window.touches.at(-1);
      return [t, window.peltravonix.keys.at(-1)[2], window.pictures.find((p) => p > t)];
    });
    toKey.push(key - touched);
    toPicture.push(picture - touched);
  }
  console.log(`tap to key in the buffer, ms: ${stats(toKey)}`);
  console.log(`tap to the next picture, ms: ${stats(toPicture)}`);
  await phone.close();
} finally {
  await browser.close();
  server.close();
}
