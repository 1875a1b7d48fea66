// Debian's Chromium driven through the DevTools protocol, and what the tests and benchmarks
// ask of the game's page: its readiness, its console, its analytics file, touches.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

/// The Chromium to drive: $POPFILL_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  const named = process.env.POPFILL_CHROMIUM;
  if (named) return named;
  const names = ['chromium', 'chromium-browser'];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium: install Debian\'s chromium package (scripts/web-test does) ' +
                  'or set POPFILL_CHROMIUM to its path');
}

/// A headless Chromium with a fresh profile, removed again by close().
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'popfill-chromium-'));
  const args = [
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // WebGL on the CPU where there is no GPU, as Chromium will stop choosing by itself.
    '--enable-unsafe-swiftshader',
  ];
  // Chromium refuses to run as root with its sandbox (CI runs as root); users keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args,
    pipe: true,
    protocolTimeout: 120000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// A phone held upright: 540x960 CSS pixels at twice the density, with touch.
export const PHONE = { width: 540, height: 960, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

/// A page (of a browser or a browser context) with its console collected in `page.lines`,
/// cleared on each load.
export async function openPage(browser, viewport = PHONE) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.lines = [];
  page.on('console', (message) => page.lines.push(message.text()));
  page.on('pageerror', (error) => page.lines.push(`pageerror: ${error.message}`));
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) page.lines = [];
  });
  return page;
}

function describe(page) {
  const tail = page.lines.slice(-25).join('\n  ');
  return tail ? `\n  last console lines:\n  ${tail}` : '\n  (the page printed nothing)';
}

/// Waits until the game reports its first frame (data-popfill="ready" on the body); throws
/// with the page's error message or its last console lines otherwise.
export async function waitForGame(page, timeout = 90000) {
  try {
    await page.waitForFunction(
      () => ['ready', 'error'].includes(document.body && document.body.dataset.popfill),
      { timeout, polling: 100 });
  } catch (e) {
    throw new Error(`the game did not report its first frame within ${timeout / 1000} s` +
                    describe(page));
  }
  const state = await page.evaluate(() => ({
    state: document.body.dataset.popfill,
    error: document.getElementById('error-text')?.textContent || '',
    readyAt: performance.getEntriesByName('popfill-ready')[0]?.startTime ?? null,
  }));
  if (state.state !== 'ready') {
    throw new Error(`the page shows an error: ${state.error}` + describe(page));
  }
  return state;
}

/// The analytics file the game named in its log, else the data folder's usual one.
export function analyticsPath(page) {
  for (const line of page.lines) {
    const m = /analytics: writing events to (\S+)/.exec(line);
    if (m) return m[1];
  }
  return '/data/analytics.jsonl';
}

/// Every event in the game's analytics file (JSON lines), read through Emscripten's file
/// system; [] while the file does not exist.
export async function readAnalytics(page, file = analyticsPath(page)) {
  const result = await page.evaluate((name) => {
    const fs = (window.Module && window.Module.FS) || window.FS;
    if (!fs) return { error: 'the game\'s file system is not reachable (Module.FS)' };
    try {
      return { text: fs.readFile(name, { encoding: 'utf8' }) };
    } catch (e) {
      return { text: '' };
    }
  }, file);
  if (result.error) throw new Error(result.error);
  return result.text.split('\n').filter((line) => line.trim()).map((line, i) => {
    try {
      return JSON.parse(line);
    } catch {
      throw new Error(`${file}: line ${i + 1} is not JSON: ${line}`);
    }
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Polls the analytics file until `match` finds an event among those after the first `skip`.
export async function waitForEvent(page, match, { skip = 0, timeout = 10000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const events = (await readAnalytics(page)).slice(skip);
    const found = events.find(match);
    if (found) return found;
    if (Date.now() > end) return null;
    await sleep(100);
  }
}

export const progression = (status, score) => (e) =>
  e.kind === 'progression' && e.status === status && (score === undefined || e.score === score);

/// The middle of the viewport, where every level's picture is.
export function middle(viewport = PHONE) {
  return { x: Math.round(viewport.width / 2), y: Math.round(viewport.height / 2) };
}

/// One short touch, as a finger's tap.
export async function tap(page, at = middle()) {
  await page.touchscreen.touchStart(at.x, at.y);
  await sleep(80);
  await page.touchscreen.touchEnd();
}

/// Taps until the game starts a level (an analytics "start" after the first `skip` events);
/// a first-time card or hint can take a tap of its own. Returns the start event or null.
export async function tapToStart(page, { skip = 0, taps = 4, at = middle() } = {}) {
  for (let i = 0; i < taps; i++) {
    await tap(page, at);
    const start = await waitForEvent(page, progression('start'), { skip, timeout: 2500 });
    if (start) return start;
  }
  return null;
}
