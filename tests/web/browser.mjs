// Debian's Chromium, headless, with a profile of its own, for the tests and
// the measurements of the web build.
import puppeteer from 'puppeteer-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function launch(executablePath) {
  const profile = mkdtempSync(join(tmpdir(), 'peltravonix-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // Sound only after the page has had a key or a click, as browsers have it.
    '--autoplay-policy=document-user-activation-required', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Anything the page reports as an error, kept for the end of the test.
export function watchErrors(page, errors) {
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => errors.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request: ${r.url()} ${r.failure()?.errorText}`));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until fn() in the page is truthy, or `ms` have passed: for a change
// that the test then looks at and reports itself.
export async function soon(page, fn, ms = 2000) {
  await page.waitForFunction(fn, { timeout: ms, polling: 10 }).catch(() => {});
}

// Waits until fn() in the page is truthy.
export async function until(page, fn, what, ms = 20000) {
  try {
    await page.waitForFunction(fn, { timeout: ms, polling: 10 });
  } catch {
    throw new Error(`timed out waiting for ${what}`);
  }
}
