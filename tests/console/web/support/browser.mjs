// Debian's Chromium, headless, driven by puppeteer-core, on the console of a
// real server. Every page counts the dialogs it opened (an alert means a
// script ran that should not have) and the content-security-policy
// violations and script errors it saw.
import puppeteer from 'puppeteer-core';
import {paths} from './paths.mjs';

export const desktop = {width: 1280, height: 800};
export const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1};

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: paths.chromium,
    headless: true,
    protocolTimeout: 60000,
    // --no-sandbox: the tests run as root on CI, where Chromium's sandbox refuses to start.
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--font-render-hinting=none',
      '--disable-features=Translate,MediaRouter', '--lang=en-US'],
  });
}

// A fresh browser context (its own cookies) with one page on `consoleUrl`.
export async function openConsole(browser, consoleUrl, viewport = desktop) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(30000);
  await page.setViewport(viewport);
  const seen = {dialogs: [], problems: []};
  page.on('dialog', async (dialog) => { seen.dialogs.push(dialog.message()); await dialog.dismiss(); });
  page.on('pageerror', (error) => seen.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    const text = message.text();
    if (/Content Security Policy|Refused to/i.test(text)) seen.problems.push(text);
  });
  await page.goto(consoleUrl, {waitUntil: 'networkidle0'});
  return {page, seen, context, close: () => context.close()};
}

// Signs in with the admin key through the form; waits for the players page.
export async function signIn(page, key) {
  await page.waitForSelector('#admin-key');
  await page.type('#admin-key', key);
  await page.click('#sign-in');
  await page.waitForSelector('#page-players');
}

// Goes to `hash` (such as "#/gifts") and waits for `selector`.
export async function visit(page, hash, selector) {
  await page.evaluate((h) => { location.hash = h; }, hash);
  if (selector) await page.waitForSelector(selector);
}

// The visible text of `selector`, or '' when there is none.
export function textOf(page, selector) {
  return page.$eval(selector, (node) => node.innerText).catch(() => '');
}
