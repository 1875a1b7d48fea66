// The browser build in headless Chromium: the first level won by touch, the progress found
// again after a reload, and an offline start from the service worker's cache.
//
//   node --test tests/web/        (scripts/web-test builds the game first and runs this)
//
// POPFILL_WEB_BUILD names the build folder (default build/web); screenshots go to
// build/web-test/ (or POPFILL_WEB_TEST_OUT).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  analyticsPath, middle, openPage, progression, readAnalytics, sleep, tapToStart,
  waitForEvent, waitForGame,
} from './lib/browser.mjs';
import { decodePng, pictureStats } from './lib/png.mjs';
import { useServedBrowser } from './lib/suite.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.env.POPFILL_WEB_BUILD || path.join(ROOT, 'build/web'));
const OUT = path.resolve(process.env.POPFILL_WEB_TEST_OUT || path.join(ROOT, 'build/web-test'));

// How long one hold may take to fill the first picture, in wall time: the game runs on the
// CPU's WebGL here, at whatever frame rate two cores give it.
const HOLD_LIMIT_MS = 45000;

/// Saves the page as a PNG under OUT and fails when it is blank or a single colour.
async function screenshotNotBlank(page, name) {
  mkdirSync(OUT, { recursive: true });
  const file = path.join(OUT, name);
  const bytes = Buffer.from(await page.screenshot({ type: 'png' }));
  writeFileSync(file, bytes);
  const stats = pictureStats(decodePng(bytes));
  assert.ok(stats.variance > 100 && stats.colours >= 4,
            `${file} looks blank: luma variance ${stats.variance.toFixed(1)}, ` +
            `${stats.colours} colours`);
  return file;
}

function precacheList() {
  const text = readFileSync(path.join(BUILD, 'sw.js'), 'utf8');
  const m = /const PRECACHE = (\[.*?\]);/s.exec(text);
  assert.ok(m, `${BUILD}/sw.js has no precache list: run tools/web_page.py ${BUILD}`);
  return JSON.parse(m[1]);
}

before(() => {
  for (const name of ['index.html', 'sw.js', 'manifest.webmanifest']) {
    assert.ok(existsSync(path.join(BUILD, name)),
              `${path.join(BUILD, name)} is missing: build the game with scripts/web`);
  }
});

describe('the game in the browser', { timeout: 300000 }, () => {
  const env = useServedBrowser(BUILD);

  test('a touch hold wins level 1, the analytics log it, and a reload finds level 2', async () => {
    const page = await openPage(env.browser);
    await page.goto(`${env.server.origin}/`);
    await waitForGame(page);
    const file = analyticsPath(page);
    const before = (await readAnalytics(page)).length;

    // Level 1 opens on its menu with the hand hint; a tap starts the level.
    const start = await tapToStart(page, { skip: before });
    assert.ok(start, `no analytics "start" after tapping the menu (${file})`);
    assert.deepEqual([start.part, start.score], ['Level ', 0]);

    // No enemies on level 1: one long hold in the middle fills the whole picture.
    const { x, y } = middle();
    await page.touchscreen.touchStart(x, y);
    let complete = await waitForEvent(page, progression('complete'),
                                      { skip: before, timeout: HOLD_LIMIT_MS });
    await page.touchscreen.touchEnd();
    if (!complete) {
      complete = await waitForEvent(page, progression('complete'), { skip: before, timeout: 3000 });
    }
    const events = (await readAnalytics(page)).slice(before);
    assert.ok(complete, 'the hold did not win level 1; events since the start:\n' +
              events.map((e) => JSON.stringify(e)).join('\n'));
    assert.deepEqual([complete.part, complete.score], ['Level ', 0]);
    assert.ok(!events.some(progression('fail')), 'level 1 was lost');
    const order = events.filter((e) => e.kind === 'progression').map((e) => e.status);
    assert.deepEqual(order.slice(0, 2), ['start', 'complete']);

    // The win screen, and time for the store's write to reach IndexedDB.
    await sleep(1500);
    await screenshotNotBlank(page, 'level-1-won.png');

    await page.reload();
    await waitForGame(page);
    const skip = (await readAnalytics(page)).length;
    const next = await tapToStart(page, { skip });
    assert.ok(next, 'no analytics "start" after tapping the menu of the reloaded page');
    assert.equal(next.score, 1, 'after the reload the game should start level 2 (score 1), ' +
                 `not ${next.score + 1}`);
    await screenshotNotBlank(page, 'level-2-started.png');
    await page.close();
  });
});

describe('offline play', { timeout: 300000 }, () => {
  const env = useServedBrowser(BUILD);

  test('after one visit the game starts with the server gone, and a new build replaces the cache',
       async () => {
    const files = precacheList();
    const page = await openPage(env.browser);
    await page.goto(`${env.server.origin}/`);
    await waitForGame(page);

    // The worker registers once the game runs; it is active once its cache holds everything.
    const cached = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      const names = (await caches.keys()).filter((n) => n.startsWith('popfill-'));
      const entries = names.length === 1 ? await (await caches.open(names[0])).keys() : [];
      return { names, scope: registration.scope,
               files: entries.map((r) => new URL(r.url).pathname.slice(1)) };
    });
    assert.equal(cached.names.length, 1, `one popfill cache expected: ${cached.names}`);
    assert.deepEqual([...cached.files].sort(), [...files].sort());

    await env.server.stop();
    const served = env.server.requests.length;
    await page.reload();
    await waitForGame(page);
    const offline = await page.evaluate(async () => {
      let reachable = true;
      try {
        await fetch('/not-precached.txt', { cache: 'no-store' });
      } catch {
        reachable = false;
      }
      return { controlled: !!navigator.serviceWorker.controller, reachable };
    });
    assert.deepEqual(offline, { controlled: true, reachable: false });
    assert.equal(env.server.requests.length, served, 'the stopped server answered a request');
    await screenshotNotBlank(page, 'offline-start.png');

    // A new build: its sw.js differs (as its version does), so the browser installs it, and
    // on taking over it deletes the old version's cache. The check runs on a page of the
    // origin without the game: Chromium puts off a worker update for a minute while a page
    // renders every frame.
    const oldCache = cached.names[0];
    env.server.transform = (name, bytes) => (name === 'sw.js'
      ? Buffer.from(bytes.toString('utf8').replace(/const CACHE = 'popfill-([^']+)'/,
                                                  "const CACHE = 'popfill-$1-next'"))
      : bytes);
    await env.server.start();
    await page.goto(`${env.server.origin}/manifest.webmanifest`);
    const renewed = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const worker = registration.installing || registration.waiting;
      if (worker && worker.state !== 'activated') {
        await new Promise((resolve) => {
          worker.addEventListener('statechange', () => {
            if (worker.state === 'activated' || worker.state === 'redundant') resolve();
          });
        });
      }
      return (await caches.keys()).filter((n) => n.startsWith('popfill-'));
    });
    assert.deepEqual(renewed, [`${oldCache}-next`]);
    await page.goto(`${env.server.origin}/`);
    await waitForGame(page);
    await page.close();
  });
});
