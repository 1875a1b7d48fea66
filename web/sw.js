// popfill's service worker: keeps the page, the game and its assets in a cache, so the game
// starts without a network after the first visit. tools/web_page.py writes the build's copy,
// filling in the cache version (a hash of every precached file) and the file list; a build
// that changes any file therefore installs as a new worker, which fills its own cache and
// deletes the old ones when it takes over.
'use strict';

const CACHE = 'popfill-@CACHE_VERSION@';
const PRECACHE = @PRECACHE_FILES@;
const PAGE = 'index.html';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // 'no-cache' revalidates with the server, so a file the HTTP cache kept from an older
    // build cannot end up in this version's cache.
    await cache.addAll(PRECACHE.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith('popfill-') && name !== CACHE)
      .map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

// Cache first for the precached files: they belong to this version and never change under
// it. The folder's own address and index.html, with any query (?level=3), are the page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope).pathname;
  const page = url.pathname === scope || url.pathname === scope + PAGE;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(page ? PAGE : request, { ignoreSearch: true });
    return hit || fetch(request);
  })());
});
