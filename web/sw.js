// The offline copy of the game: every file of one build in a cache named after that build.
// Files are served from the cache first, so after the first visit the game starts without a
// connection. A new build comes with a new version here, so the browser installs this worker
// again: it fills a new cache, takes over and drops the old one.
'use strict';

const VERSION = '@VERSION@';  // stage.py writes the build's version here
const FILES = @FILES@;        // and the build's files
const CACHE = 'gallop-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the network, never from the HTTP cache: the set must be one build.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('gallop-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The file of this build a request is for, or null (then the network answers as usual).
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' || request.mode === 'navigate') name = 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(name);
    if (hit) return hit;
    const response = await fetch(event.request);
    if (response.ok) await cache.put(name, response.clone());
    return response;
  })());
});
