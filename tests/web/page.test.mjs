// The page around the game in headless Chromium: the loading bar, the fullscreen button (whose
// presses the game must not see), and what a player sees when the page cannot start the game.
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  PHONE, middle, openPage, progression, readAnalytics, tap, waitForEvent,
  waitForGame,
} from './lib/browser.mjs';
import { useServedBrowser } from './lib/suite.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.env.POPFILL_WEB_BUILD || path.join(ROOT, 'build/web'));

/// Records every text of the loading status and every value of the bar, from the first
/// moment of the page on, into window.popfillBarLog.
function recordLoadingBar() {
  window.popfillBarLog = [];
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    const bar = document.getElementById('bar');
    const note = () => window.popfillBarLog.push({ text: status.textContent,
                                                   value: Number(bar.getAttribute('aria-valuenow')) });
    note();
    new MutationObserver(note).observe(status, { childList: true, characterData: true, subtree: true });
    new MutationObserver(note).observe(bar, { attributes: true });
  });
}

/// Waits until the page is ready or shows an error, and returns which with the error's text.
async function pageOutcome(page) {
  await page.waitForFunction(
    () => ['ready', 'error'].includes(document.body && document.body.dataset.popfill),
    { timeout: 90000, polling: 100 });
  return page.evaluate(() => ({
    state: document.body.dataset.popfill,
    error: document.getElementById('error').hidden ? null
      : document.getElementById('error-text').textContent,
    loadingShown: !document.getElementById('loading').hidden,
  }));
}

describe('the page', { timeout: 300000 }, () => {
  const env = useServedBrowser(BUILD);
  let context;
  // Each test in a profile of its own: the service worker one test registers would otherwise
  // answer the next one's requests from its cache.
  beforeEach(async () => {
    context = await env.browser.createBrowserContext();
  });
  afterEach(async () => {
    await context?.close();
  });

  test('the loading bar counts the .wasm and the .data, then gives way to the game', async () => {
    const page = await openPage(context);
    await page.evaluateOnNewDocument(recordLoadingBar);
    await page.goto(`${env.server.origin}/`);
    await waitForGame(page);
    const seen = await page.evaluate(() => ({
      log: window.popfillBarLog,
      loadingShown: !document.getElementById('loading').hidden,
      canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
      scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
    }));
    const total = ['popfill.wasm', 'popfill.data']
      .reduce((sum, name) => sum + statSync(path.join(BUILD, name)).size, 0);
    const expected = `/ ${(total / 1048576).toFixed(1)} MB`;
    assert.ok(seen.log.some((s) => s.text.endsWith(expected)),
              `no status ending "${expected}" among: ${seen.log.map((s) => s.text).join(' | ')}`);
    assert.equal(Math.max(...seen.log.map((s) => s.value)), 100);
    assert.equal(seen.loadingShown, false, 'the loading screen still covers the game');
    // The whole phone screen at its density, and nothing to scroll.
    assert.deepEqual(seen.canvas, [PHONE.width * PHONE.deviceScaleFactor,
                                   PHONE.height * PHONE.deviceScaleFactor]);
    assert.deepEqual(seen.scroll, [PHONE.width, PHONE.height]);
    await page.close();
  });

  test('a tap on the fullscreen button goes fullscreen and is no press of the game', async () => {
    const page = await openPage(context);
    await page.goto(`${env.server.origin}/`);
    await waitForGame(page);
    const button = await page.$('#fullscreen');
    const box = await button.boundingBox();
    assert.ok(box, 'the fullscreen button is not shown');
    const skip = (await readAnalytics(page)).length;
    await tap(page, { x: box.x + box.width / 2, y: box.y + box.height / 2 });
    // A tap anywhere else on the menu starts the level: this one must not.
    const started = await waitForEvent(page, progression('start'), { skip, timeout: 2000 });
    assert.equal(started, null, 'the game took the button\'s tap as a press');
    const after = await page.evaluate(() => ({
      fullscreen: !!document.fullscreenElement,
      buttonHidden: document.getElementById('fullscreen').hidden,
    }));
    assert.deepEqual(after, { fullscreen: true, buttonHidden: true });
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.getElementById('fullscreen').hidden, { timeout: 5000 });
    // The game still takes a tap of its own.
    await tap(page, middle());
    assert.ok(await waitForEvent(page, progression('start'), { skip, timeout: 5000 }),
              'a tap on the game after the button did not start the level');
    await page.close();
  });

  const failures = [
    { name: 'a .wasm that does not download', missing: 'popfill.wasm',
      message: /could not be loaded \(popfill\.wasm: HTTP 404\)/ },
    { name: 'a .data that does not download', missing: 'popfill.data', message: /could not start/ },
    { name: 'a game script that does not download', missing: 'popfill.js',
      message: /could not be loaded \(popfill\.js\)/ },
    { name: 'a browser without WebGL 2', noWebGL2: true, message: /no WebGL 2/ },
  ];
  for (const c of failures) {
    test(`${c.name} shows what went wrong instead of a blank page`, async () => {
      const page = await openPage(context);
      if (c.noWebGL2) {
        await page.evaluateOnNewDocument(() => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
          };
        });
      }
      if (c.missing) env.server.missing.add(c.missing);
      try {
        await page.goto(`${env.server.origin}/`);
        const outcome = await pageOutcome(page);
        assert.equal(outcome.state, 'error');
        assert.match(outcome.error || '', c.message);
        assert.equal(outcome.loadingShown, false);
      } finally {
        env.server.missing.clear();
        await page.close();
      }
    });
  }

  test('the error screen\'s Reload starts the game once the files are back', async () => {
    const page = await openPage(context);
    env.server.missing.add('popfill.wasm');
    await page.goto(`${env.server.origin}/`);
    assert.equal((await pageOutcome(page)).state, 'error');
    env.server.missing.clear();
    await Promise.all([page.waitForNavigation(), page.click('#error-reload')]);
    await waitForGame(page);
    await page.close();
  });
});
