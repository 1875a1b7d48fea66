// The browser build's load figures: page load to the game's first interactive frame with a
// cold cache (a fresh profile, no service worker) and a warm one (the next load, from the
// service worker's cache), and the .wasm and .data sizes, raw and gzip-compressed.
//
//   node bench.mjs [--runs N]     (scripts/bench-web runs it; it is not a test)
//
// The time is the page's own "popfill-ready" mark: from the start of the navigation until
// the game's main loop has drawn its first frame. POPFILL_WEB_BUILD names the build folder.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser, openPage, waitForGame } from './lib/browser.mjs';
import { StaticServer } from './lib/server.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = path.resolve(process.env.POPFILL_WEB_BUILD || path.join(ROOT, 'build/web'));
// Together, compressed as a server would send them.
const SIZE_TARGET = 4 * 1024 * 1024;

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? Number(process.argv[i + 1]) : fallback;
}

const mb = (n) => (n / 1048576).toFixed(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function sizes() {
  let total = 0;
  const rows = ['popfill.wasm', 'popfill.data'].map((name) => {
    const bytes = readFileSync(path.join(BUILD, name));
    const gz = gzipSync(bytes, { level: 9 }).length;
    total += gz;
    return `  ${name.padEnd(13)} ${mb(bytes.length).padStart(7)} MB raw  ${mb(gz).padStart(6)} MB gzip`;
  });
  rows.push(`  together, gzip: ${mb(total)} MB (target under ${mb(SIZE_TARGET)} MB: ` +
            `${total < SIZE_TARGET ? 'met' : 'MISSED'})`);
  return rows.join('\n');
}

/// One cold load and one warm load in a fresh browser: milliseconds to the first frame.
async function coldAndWarm(server) {
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser);
    await page.goto(`${server.origin}/`);
    const cold = (await waitForGame(page)).readyAt;
    // The warm load is the player's second visit: from the service worker's cache.
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    await page.reload();
    const warm = (await waitForGame(page)).readyAt;
    const fromWorker = await page.evaluate(() => !!navigator.serviceWorker.controller);
    if (!fromWorker) throw new Error('the warm load did not come from the service worker');
    await page.close();
    return { cold, warm };
  } finally {
    await browser.close();
  }
}

async function main() {
  const runs = option('--runs', 5);
  console.log(`build: ${BUILD}`);
  console.log(sizes());
  const server = await new StaticServer(BUILD).start();
  try {
    const cold = [];
    const warm = [];
    for (let i = 0; i < runs; i++) {
      const r = await coldAndWarm(server);
      cold.push(r.cold);
      warm.push(r.warm);
      console.log(`  run ${i + 1}: cold ${r.cold.toFixed(0)} ms, warm ${r.warm.toFixed(0)} ms`);
    }
    console.log(`page load to the first frame (headless Chromium, 540x960 at 2x, ${runs} runs, ` +
                `median): cold ${median(cold).toFixed(0)} ms, warm ${median(warm).toFixed(0)} ms`);
  } finally {
    await server.stop();
  }
}

main().catch((e) => {
  console.error(`bench: ${e.stack || e}`);
  process.exit(1);
});
