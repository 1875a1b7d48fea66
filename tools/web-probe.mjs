// Drives the browser build in headless Chromium over the DevTools protocol, for checks and
// figures by hand: it serves nothing itself (point it at a server on 127.0.0.1), starts
// Debian's chromium with a fresh or a given profile, and runs a list of steps.
//
//   node --experimental-websocket tools/web-probe.mjs URL [options] STEP...
//     --profile DIR     browser profile (IndexedDB survives between runs with the same one)
//     --size WxH        window size in CSS pixels (default 540x960)
//     --dpr N           devicePixelRatio to emulate (default 1)
//     --flag FLAG       one more Chromium flag (e.g. --autoplay-policy=user-gesture-required)
//   steps:
//     wait:TEXT         wait (up to 60 s) for a console line containing TEXT
//     sleep:MS          let the page run
//     shot:FILE         save a screenshot (PNG)
//     tap:X,Y           a touch at CSS pixels X,Y (down, then up 80 ms later)
//     click:X,Y         a mouse click at CSS pixels X,Y
//     hold:X,Y,MS       a touch held for MS milliseconds; prints the frame rate meanwhile
//     reload            reload the page (the profile, and so IndexedDB, stays)
//     goto:URL          open another address in the same page
//     size:WxH          resize the page (a rotation, a resized window)
//     hide / show       the page's visibility, as when a phone's user switches apps
//     eval:JS           print the value of a JavaScript expression
// Console lines of the page are printed as they come, prefixed with "console: ".
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const args = process.argv.slice(2);
const url = args.shift();
let profile = null;
let size = [540, 960];
let dpr = 1;
const steps = [];
const extraFlags = [];
while (args.length) {
  const a = args.shift();
  if (a === '--profile') profile = args.shift();
  else if (a === '--size') size = args.shift().split('x').map(Number);
  else if (a === '--dpr') dpr = Number(args.shift());
  else if (a === '--flag') extraFlags.push(args.shift());
  else steps.push(a);
}
profile = profile || mkdtempSync(join(tmpdir(), 'popfill-probe-'));

const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  '--remote-debugging-port=0', `--window-size=${size[0]},${size[1]}`, ...extraFlags, 'about:blank'];
if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
// A reused profile still names the port of its last browser.
rmSync(join(profile, 'DevToolsActivePort'), { force: true });
const browser = spawn('chromium', flags, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
let stderr = '';
browser.stderr.on('data', (d) => { stderr += d; });
const killBrowser = () => {
  try { process.kill(-browser.pid, 'SIGTERM'); } catch (e) { /* gone already */ }
};
// A failed step ends node with an error, which must not leave the browser behind.
process.on('exit', killBrowser);
const stop = (code) => {
  killBrowser();
  process.exit(code);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function devtoolsUrl() {
  const file = join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 200; ++i) {
    if (existsSync(file)) {
      const [port] = readFileSync(file, 'utf8').split('\n');
      if (port) {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        const page = list.find((t) => t.type === 'page');
        if (page) return page.webSocketDebuggerUrl;
      }
    }
    await sleep(100);
  }
  throw new Error('chromium did not open its DevTools port: ' + stderr.slice(-2000));
}

const ws = new WebSocket(await devtoolsUrl());
await new Promise((r) => ws.addEventListener('open', r, { once: true }));
let nextId = 1;
const pending = new Map();
const lines = [];
ws.addEventListener('message', (m) => {
  const msg = JSON.parse(m.data);
  if (msg.id && pending.has(msg.id)) {
    const { resolve, reject } = pending.get(msg.id);
    pending.delete(msg.id);
    if (msg.error) reject(new Error(JSON.stringify(msg.error)));
    else resolve(msg.result);
  } else if (msg.method === 'Runtime.consoleAPICalled') {
    const text = msg.params.args.map((a) => (a.value !== undefined ? a.value : a.description)).join(' ');
    lines.push(text);
    console.log('console: ' + text);
  } else if (msg.method === 'Runtime.exceptionThrown') {
    const text = 'exception: ' + msg.params.exceptionDetails.exception?.description;
    lines.push(text);
    console.log('console: ' + text);
  }
});
const send = (method, params = {}) => new Promise((resolve, reject) => {
  const id = nextId++;
  pending.set(id, { resolve, reject });
  ws.send(JSON.stringify({ id, method, params }));
});

await send('Runtime.enable');
await send('Page.enable');
await send('Emulation.setDeviceMetricsOverride',
  { width: size[0], height: size[1], deviceScaleFactor: dpr, mobile: false });
await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
await send('Page.navigate', { url });

const touch = (type, x, y) => send('Input.dispatchTouchEvent',
  { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
const evaluate = async (expression) => (await send('Runtime.evaluate',
  { expression, returnByValue: true, awaitPromise: true })).result.value;
// Frames the page shows per second, counted with requestAnimationFrame (the game's own
// main loop runs on it, so a slow game frame shows as a lower rate).
const startFrameCount = () => evaluate(`(() => { window.__probe = {n: 0, t0: performance.now(), max: 0, last: performance.now()};
  const f = (t) => { const p = window.__probe; if (!p) return; p.n++; p.max = Math.max(p.max, t - p.last); p.last = t; requestAnimationFrame(f); };
  requestAnimationFrame(f); return true; })()`);
const endFrameCount = () => evaluate(`(() => { const p = window.__probe; window.__probe = null;
  const s = (performance.now() - p.t0) / 1000; return {frames: p.n, seconds: s, fps: p.n / s, longestMs: p.max}; })()`);

let status = 0;
try {
  for (const step of steps) {
    const [name, ...rest] = step.split(':');
    const arg = rest.join(':');
    if (name === 'wait') {
      const from = 0;
      let found = false;
      for (let i = 0; i < 600 && !found; ++i) {
        found = lines.slice(from).some((l) => l.includes(arg));
        if (!found) await sleep(100);
      }
      if (!found) throw new Error(`no console line with "${arg}" within 60 s`);
      console.log(`step: saw "${arg}"`);
    } else if (name === 'sleep') {
      await sleep(Number(arg));
    } else if (name === 'shot') {
      const { data } = await send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(arg, Buffer.from(data, 'base64'));
      console.log(`step: screenshot ${arg}`);
    } else if (name === 'tap' || name === 'click' || name === 'hold') {
      const [x, y, ms] = arg.split(',').map(Number);
      if (name === 'click') {
        const base = { x, y, button: 'left', clickCount: 1 };
        await send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
        await send('Input.dispatchMouseEvent', { ...base, type: 'mousePressed' });
        await sleep(80);
        await send('Input.dispatchMouseEvent', { ...base, type: 'mouseReleased' });
      } else {
        await touch('touchStart', x, y);
        if (name === 'hold') {
          await startFrameCount();
          await sleep(ms);
          console.log('step: frames during the hold ' + JSON.stringify(await endFrameCount()));
        } else {
          await sleep(80);
        }
        await touch('touchEnd', x, y);
      }
      console.log(`step: ${name} at ${x},${y}`);
    } else if (name === 'size') {
      const [w, h] = arg.split('x').map(Number);
      await send('Emulation.setDeviceMetricsOverride',
        { width: w, height: h, deviceScaleFactor: dpr, mobile: false });
      console.log(`step: size ${w}x${h}`);
    } else if (name === 'goto') {
      lines.length = 0;
      await send('Page.navigate', { url: arg });
      console.log('step: goto ' + arg);
    } else if (name === 'reload') {
      lines.length = 0;
      await send('Page.reload', {});
      console.log('step: reload');
    } else if (name === 'hide' || name === 'show') {
      // Headless Chromium is never hidden: the page is told so, as a switch of apps would.
      const hidden = name === 'hide';
      await evaluate(`(() => {
        Object.defineProperty(document, 'hidden', {value: ${hidden}, configurable: true});
        Object.defineProperty(document, 'visibilityState', {value: '${hidden ? 'hidden' : 'visible'}', configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
        return true; })()`);
      console.log(`step: ${name}`);
    } else if (name === 'eval') {
      console.log('step: eval ' + JSON.stringify(await evaluate(arg)));
    } else {
      throw new Error('unknown step ' + step);
    }
  }
} catch (e) {
  console.log('probe: ' + e.message);
  status = 1;
}
ws.close();
stop(status);
