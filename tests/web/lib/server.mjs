// A static file server for the browser build, on 127.0.0.1 only. It can be stopped and
// started again on the same port (the same origin, so the same service worker), it can
// change a file on its way out, which is how the tests make a "new version" of the build,
// and it can answer 404 for files that exist, for a download that fails.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

export const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

/// The file a request path names inside `root`, or null when it would leave it.
export function fileFor(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  if (decoded.endsWith('/')) decoded += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const base = path.resolve(root);
  if (file !== base && !file.startsWith(base + path.sep)) return null;
  return file;
}

export class StaticServer {
  /// `transform(name, bytes)` may return other bytes for the file `name` (relative to root).
  constructor(root, { transform = null } = {}) {
    this.root = path.resolve(root);
    this.transform = transform;
    this.missing = new Set();
    this.requests = [];
    this.server = null;
    this.port = 0;
  }

  async start(port = this.port) {
    this.server = createServer((req, res) => this.handle(req, res));
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => {
        this.server.off('error', reject);
        resolve();
      });
    });
    this.port = this.server.address().port;
    return this;
  }

  get origin() {
    return `http://127.0.0.1:${this.port}`;
  }

  async stop() {
    if (!this.server) return;
    const server = this.server;
    this.server = null;
    const closed = new Promise((resolve) => server.close(() => resolve()));
    server.closeAllConnections();
    await closed;
  }

  async handle(req, res) {
    const url = req.url || '/';
    this.requests.push(url);
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = fileFor(this.root, url);
    if (!file) {
      res.writeHead(400).end('bad path');
      return;
    }
    const name = path.relative(this.root, file).split(path.sep).join('/');
    let bytes = null;
    if (!this.missing.has(name)) {
      try {
        bytes = await readFile(file);
      } catch {
        // answered as missing below
      }
    }
    if (!bytes) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
      return;
    }
    if (this.transform) bytes = this.transform(name, bytes) ?? bytes;
    res.writeHead(200, {
      'Content-Type': MIME_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': bytes.length,
      // Every load asks the server (or the service worker), so a load that works with the
      // server stopped can only have come from the worker's cache.
      'Cache-Control': 'no-cache',
    });
    res.end(req.method === 'HEAD' ? undefined : bytes);
  }
}
