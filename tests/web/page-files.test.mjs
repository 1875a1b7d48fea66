// What tools/web_page.py makes of a build folder, and what the test server hands out; both
// without a browser, on small fixtures.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fileFor } from './lib/server.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const TOOL = path.join(ROOT, 'tools', 'web_page.py');

// What emcc writes from web/shell.html, cut down to the part the tool reads.
const PAGE = '<body><template id="game-script"><script async type="text/javascript" ' +
             'src="popfill.js"></script></template></body>';

function runTool(dir) {
  const r = spawnSync('python3', [TOOL, dir], { encoding: 'utf8' });
  return { status: r.status, err: r.stderr };
}

function precache(dir) {
  const text = readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return {
    cache: /const CACHE = '([^']+)'/.exec(text)[1],
    files: JSON.parse(/const PRECACHE = (\[.*?\]);/s.exec(text)[1]),
  };
}

describe('tools/web_page.py', () => {
  let dir;
  beforeEach(() => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'popfill-web-page-'));
  });
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  function build(files) {
    for (const [name, text] of Object.entries(files)) {
      if (text !== undefined) writeFileSync(path.join(dir, name), text);
    }
  }

  const complete = { 'index.html': PAGE, 'popfill.js': 'js', 'popfill.wasm': 'wasm',
                     'popfill.data': 'data' };
  const broken = [
    { name: 'no page', files: {}, message: /index\.html: cannot read it/ },
    { name: 'a page not made from the shell', files: { ...complete, 'index.html': '<body></body>' },
      message: /not made from web\/shell\.html/ },
    { name: 'a page whose script is inline',
      files: { ...complete, 'index.html': '<template id="game-script"><script>x</script></template>' },
      message: /not a file/ },
    { name: 'no .wasm', files: { ...complete, 'popfill.wasm': undefined },
      message: /popfill\.wasm: missing/ },
    { name: 'no .js', files: { ...complete, 'popfill.js': undefined },
      message: /popfill\.js: missing/ },
  ];
  for (const c of broken) {
    test(`refuses ${c.name}, says why, and writes no service worker`, () => {
      build(c.files);
      const r = runTool(dir);
      assert.equal(r.status, 1, r.err);
      assert.match(r.err, c.message);
      assert.throws(() => readFileSync(path.join(dir, 'sw.js')), /ENOENT/);
    });
  }

  test('precaches the page, the game and the page\'s own files, all of them present', () => {
    build(complete);
    const r = runTool(dir);
    assert.equal(r.status, 0, r.err);
    const { files } = precache(dir);
    assert.deepEqual(files, ['index.html', 'popfill.js', 'popfill.wasm', 'popfill.data',
                             'manifest.webmanifest', 'icons/popfill-192.png',
                             'icons/popfill-512.png', 'icons/popfill.svg']);
    for (const name of files) readFileSync(path.join(dir, name));
    const manifest = JSON.parse(readFileSync(path.join(dir, 'manifest.webmanifest'), 'utf8'));
    for (const icon of manifest.icons) assert.ok(files.includes(icon.src), icon.src);
  });

  test('a build without packed data precaches no .data', () => {
    const { 'popfill.data': _, ...withoutData } = complete;
    build(withoutData);
    assert.equal(runTool(dir).status, 0);
    assert.ok(!precache(dir).files.includes('popfill.data'));
  });

  // A cache name that stayed the same across builds would keep players on the old game.
  test('the cache name changes with any precached file and only then', () => {
    build(complete);
    runTool(dir);
    const first = precache(dir).cache;
    runTool(dir);
    assert.equal(precache(dir).cache, first, 'the same build got another cache name');
    for (const name of ['popfill.wasm', 'popfill.data', 'index.html']) {
      writeFileSync(path.join(dir, name), readFileSync(path.join(dir, name), 'utf8') + ' ');
      runTool(dir);
      const next = precache(dir).cache;
      assert.notEqual(next, first, `a changed ${name} kept the cache name`);
      assert.match(next, /^popfill-\d+\.\d+\.\d+-[0-9a-f]{16}$/);
    }
  });
});

describe('the test server', () => {
  const root = path.join(os.tmpdir(), 'site');
  const cases = [
    ['/', path.join(root, 'index.html')],
    ['/popfill.wasm?v=2', path.join(root, 'popfill.wasm')],
    ['/icons/', path.join(root, 'icons', 'index.html')],
    ['/a/../popfill.js', path.join(root, 'popfill.js')],
    ['/../etc/passwd', path.join(root, 'etc', 'passwd')],
    ['/%2e%2e/%2e%2e/etc/passwd', path.join(root, 'etc', 'passwd')],
    ['/..%2fsecret', path.join(root, 'secret')],
    ['/bad%zzescape', null],
    ['/nul%00.html', null],
  ];
  for (const [url, file] of cases) {
    test(`${url} stays inside the served folder`, () => {
      assert.equal(fileFor(root, url), file);
    });
  }
});
