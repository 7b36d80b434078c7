// What the page hands a player to show what happened, in headless Chromium:
// screenshots (F8 and the bar's button) byte for byte the replay tool's shots
// of the same moments; every game recorded, downloaded as the desktop's
// --record writes it and played by the replay tool exactly; the link that
// carries it, played back in the page at every wait for a key as the
// replay tool plays it, keys ignored but Esc, nothing stored; a recording
// chosen or dropped as a file; and links and files that do not fit
// refused in plain words, a hostile link within bounds.
//   node share_test.mjs --edition E --site DIR --replay TOOL --chromium EXE --work DIR
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { deflate, deflateSync } from 'node:zlib';
import { launch, until, watchErrors } from './browser.mjs';
import { check, downloadsTo, FAST, keyLooks, options as parse, replayRecording, run, SEED, type } from './game.mjs';
import { serve } from '../../host/web/serve.mjs';

const options = parse(['edition', 'site', 'replay', 'chromium', 'work'], 'share_test.mjs');
const { edition, work } = options;
const other = edition === '1.01' ? '1.0' : '1.01';

const server = await serve(options.site);
const origin = `http://127.0.0.1:${server.address().port}/`;
const base = `${origin}?edition=${edition}&seed=${SEED}&test${FAST}`;
const browser = await launch(options.chromium);
const errors = [];
async function open(url = base) {
  const page = await browser.newPage();
  watchErrors(page, errors);
  await page.setViewport({ width: 1000, height: 800 });
  await page.goto(url);
  await until(page, () => window.peltravonix?.firstPresents.length > 0, 'the first picture');
  return page;
}
const status = (page) => page.$eval('#status', (s) => s.textContent);
const ended = (page) => until(page, () => window.peltravonix.exitCode !== null, 'the end of the program', 60000);
// The link's data as the page makes it: zlib's deflate in base64url.
const linkData = (bytes) => bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const linkTo = (text, ed = edition) => `${origin}?edition=${ed}&test${FAST}#nagranie=${linkData(deflateSync(Buffer.from(text)))}`;
// A zip bomb's link data, compressed on a thread of its own meanwhile (a
// second's work).
const bombData = promisify(deflate)(Buffer.alloc(256 << 20));
const same = (a, b) => a !== undefined && b !== undefined && Buffer.from(a).equals(Buffer.from(b));

await run(browser, server, errors, async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });

  // A short game in the page, shot with F8 at three waits for a key and by
  // the bar's button at the farewell, recorded as it is played.
  const page = await open();
  const download = await downloadsTo(page, join(work, 'downloads'));
  const shots = [];  // [index of the next key typed, PNG]
  const typed = [];
  const press = async (key) => { typed.push(key); await type(page, key); };
  const shoot = async (how) => shots.push([typed.length, (await download(how)).bytes]);
  await page.keyboard.press('x');
  typed.push('x');
  await until(page, () => window.peltravonix.waitingForKey, 'the menu');
  await shoot(() => page.keyboard.press('F8'));
  for (const key of ['s', 'a']) await press(key);
  await shoot(() => page.keyboard.press('F8'));
  for (const key of ['Space', 'x', 'Space', 'x', 'k']) await press(key);
  await shoot(() => page.keyboard.press('F8'));
  for (const key of ['x', 'x', 'k']) await press(key);
  await ended(page);
  const farewell = (await download(() => page.click('#shot'))).bytes;
  await page.click('#recording > summary');
  const saved = await download(() => page.click('#saverec'));
  const recording = saved.bytes.toString('latin1');
  check(saved.name.startsWith(`peltravonix-${edition}-`) && saved.name.endsWith('.rec') &&
    recording === await page.evaluate(() => window.peltravonix.recording()) &&
    recording.startsWith(`PELTRAVONIX recording 1\nedition ${edition}\nseed ${SEED}\n`),
    `the recording downloads as ${saved.name}, in the desktop's format`);
  const looks = keyLooks(recording);
  check(looks.length === typed.length, `the recording holds the ${typed.length} keys typed (${looks.length})`);
  const stored = Buffer.from(await page.evaluate(() => window.peltravonix.storedScores()));

  // The replay tool plays it exactly: the same score file, the page's shots
  // its shots of the same waits, byte for byte, and of the farewell.
  const replayed = replayRecording(options.replay, work, 'replayed', recording);
  check(replayed.code === 0 && replayed.scoreFile && replayed.scoreFile.equals(stored),
    `the replay tool plays the page's recording to its end (${replayed.code}${replayed.errors ? ': ' + replayed.errors : ''}) ` +
    `and stores what the page stored (${JSON.stringify(stored.toString('latin1'))})`);
  for (const [next, png] of shots) {
    const look = looks[next];
    check(same(png, replayed.shots[`look-${look}`]), `F8 before key ${next + 1} (${typed[next]}): the replay tool's look-${look}.png, byte for byte`);
  }
  check(same(farewell, replayed.shots.end), 'the button at the farewell: the replay tool\'s end.png (the text screen), byte for byte');

  // The link: the page plays it back, each wait for a key as the replay
  // tool's shot of it, keys typed meanwhile ignored, and stores nothing.
  await page.click('#recording > summary');
  await page.click('#linkrec');
  await until(page, () => document.getElementById('link').value !== '', 'the link');
  const link = await page.$eval('#link', (f) => f.value);
  console.log(`the link of a ${recording.length}-byte recording (${looks.length} keys): ${link.length} characters`);
  check(link.startsWith(`${origin}?edition=${edition}#nagranie=`), `the link carries the recording in its fragment (${link.slice(0, 60)}…)`);
  await page.close();
  const watch = await open(link.replace('#', `&test${FAST}#`));
  for (const key of ['k', 'Enter', 's']) await watch.keyboard.press(key);
  await ended(watch);
  const playback = await watch.evaluate(() => window.peltravonix.playback);
  // It plays against the scores the page keeps: the replay tool too.
  const again = replayRecording(options.replay, work, 'again', recording, { 'wyniki.ini': stored });
  const waits = Object.keys(again.shots).filter((n) => n.startsWith('look-')).length;
  const differ = playback.shots.filter(({ look, png }) => !same(png, again.shots[`look-${look}`])).length;
  check(playback.shots.length === waits && differ === 0 && playback.mismatch === null,
    `played back from the link: ${playback.shots.length} waits for a key of the replay tool's ${waits}, ${differ} pictures differ, ` +
    `${playback.mismatch === null ? 'as recorded' : playback.mismatch}`);
  const memory = Buffer.from(await watch.evaluate(() => window.peltravonix.scoreFile()));
  check(same(memory, again.scoreFile), `the playback's score file is the replay tool's (${JSON.stringify(memory.toString('latin1'))})`);
  await watch.close();
  const after = await open();
  check(same(await after.evaluate(() => window.peltravonix.storedScores()), stored), 'the playback stored nothing');
  await after.close();

  // Esc leaves a playback at once, with the farewell.
  const left = await open(link.replace('#', `&test${FAST}#`));
  await left.keyboard.press('Escape');
  await ended(left);
  check(await left.evaluate(() => window.peltravonix.exitCode) === 0 &&
    (await left.evaluate(() => window.peltravonix.textRows()))[10].includes(`PELTRAVONIX v. ${edition}`),
    'Esc leaves a playback with the farewell');
  await left.close();

  // A recording that stops while the program waits for a key: the page says
  // it is over; Esc then leaves.
  const cut = recording.split('\n').slice(0, 6).join('\n') + '\n';
  const short = await open(linkTo(cut));
  await until(short, () => window.peltravonix.playback.over, 'the playback over', 30000);
  check((await status(short)).startsWith('Koniec nagrania.') && await short.$eval('#again', (b) => !b.hidden),
    `a recording that stops says so: ${JSON.stringify(await status(short))}`);
  await short.keyboard.press('Escape');
  await ended(short);
  await short.close();

  // A recording of the other edition plays in the other edition's page.
  const elsewhere = await open(linkTo(recording.replace(`edition ${edition}\n`, `edition ${other}\n`)));
  await until(elsewhere, () => window.peltravonix.edition !== undefined, 'the page');
  check(await elsewhere.evaluate(() => [window.peltravonix.edition, window.peltravonix.recording().split('\n')[1]].join()) ===
    `${other},edition ${other}`, `a recording of edition ${other} is played by the page of edition ${other}`);
  await elsewhere.close();

  // Links that do not fit: said in plain words, the address cleaned, and a
  // game to play instead.
  const bomb = linkData(await bombData);
  const head = `PELTRAVONIX recording 1\nedition ${edition}\nseed 5\n`;
  const refusals = [
    ['cut in the middle', link.slice(0, link.length - 40).replace('#', '&test#'), 'Link do nagrania jest uszkodzony albo niepełny.'],
    ['not compressed', `${origin}?edition=${edition}&test#nagranie=${linkData(Buffer.from(recording))}`, 'Link do nagrania jest uszkodzony albo niepełny.'],
    ['not base64', `${origin}?edition=${edition}&test#nagranie=%%%`, 'Link do nagrania jest uszkodzony albo niepełny.'],
    ['too long', `${origin}?edition=${edition}&test#nagranie=${'A'.repeat((1 << 20) + 1)}`, 'Link do nagrania jest za długi (najwyżej 1 MB).'],
    ['a zip bomb (256 MB of zeros)', `${origin}?edition=${edition}&test#nagranie=${bomb}`, 'Nagranie w linku jest za duże (najwyżej 4 MB).'],
    ['no recording', linkTo('wyniki\r\n12\r\n'), 'To nie jest nagranie gry PELTRAVONIX.'],
    ['a newer format', linkTo(`PELTRAVONIX recording 2\nedition ${edition}\nseed 5\n`), 'To nagranie zapisano w innym formacie'],
    ['a damaged line', linkTo(head + 'key 3 wait 10 115 31\nkey 4 wait\n'), 'Nagranie jest uszkodzone (wiersz 5).'],
    ['an unknown edition', linkTo(head.replace(edition, '2.0')), `To nagranie wydania 2.0; tu jest wydanie ${edition}.`],
  ];
  for (const [what, url, said] of refusals) {
    const started = Date.now();
    const refused = await open(url);
    await until(refused, () => document.getElementById('status').textContent !== '', 'a message');
    const took = Date.now() - started;
    const text = await status(refused);
    const state = await refused.evaluate(() => [location.hash, window.peltravonix.recording().split('\n').length > 3 ||
      window.peltravonix.recording().startsWith('PELTRAVONIX recording 1\n')]);
    check(text.startsWith(said) && text.endsWith('Zaczyna się zwykła gra.') && state[0] === '' && state[1],
      `a link ${what} is refused in ${took} ms: ${JSON.stringify(text)}, the address cleaned, a game recorded instead`);
    await refused.close();
  }

  // A recording chosen as a file, after a question, and one dropped on the
  // page; files that are no recording are refused and the game goes on.
  const chooser = await open();
  chooser.once('dialog', (d) => d.accept());
  const file = join(replayed.dir, 'game.rec');
  await (await chooser.$('#openrec')).uploadFile(file);
  await chooser.waitForNavigation();
  await until(chooser, () => window.peltravonix?.firstPresents.length > 0, 'the reloaded page');
  check(await chooser.evaluate(() => window.peltravonix.recording()) === recording,
    'a recording file chosen is played back in the page loaded again');
  await chooser.keyboard.press('Escape');
  await ended(chooser);
  await chooser.close();
  const dropper = await open();
  dropper.once('dialog', (d) => d.accept());
  const reloaded = dropper.waitForNavigation();
  await dropper.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'gra.rec', { type: 'text/plain' }));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, recording);
  await reloaded;
  await until(dropper, () => window.peltravonix?.firstPresents.length > 0, 'the reloaded page');
  check(await dropper.evaluate(() => window.peltravonix.recording()) === recording, 'a recording file dropped on the page is played back');
  await dropper.close();
  const wrong = await open();
  const drop = (name, bytes) => wrong.evaluate((name, bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([typeof bytes === 'number' ? new Uint8Array(bytes).fill(97) : new Uint8Array(bytes)], name));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, name, bytes);
  for (const [name, bytes, said] of [
    ['obraz.png', Array.from(replayed.shots.end), 'obraz.png: To nie jest nagranie gry PELTRAVONIX.'],
    ['wielki.rec', (4 << 20) + 1, 'Plik wielki.rec jest za duży na nagranie (najwyżej 4 MB).'],
    ['inne.rec', Array.from(Buffer.from(head.replace('seed 5', 'seed x'))), 'inne.rec: Nagranie jest uszkodzone (wiersz 3).']]) {
    await drop(name, bytes);
    const told = await wrong.waitForFunction((said) => document.getElementById('status').textContent === said,
      { timeout: 20000, polling: 20 }, said).then(() => true, () => false);
    check(told, `a dropped ${name} is refused: ${JSON.stringify(await status(wrong))}`);
  }
  await wrong.keyboard.press('x');
  await until(wrong, () => window.peltravonix.waitingForKey, 'the menu');
  check(await wrong.evaluate(() => window.peltravonix.exitCode === null && location.hash === ''), 'the game goes on after a refused file');
  await wrong.close();
});
