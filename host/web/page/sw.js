// The page's service worker: keeps the page's whole folder, one build at a
// time, so that after one visit the game loads and plays with no network.
//
// The build's name and its files with their SHA-256 are written in here when
// the folder is made (host/web/seal.cmake), so a new build is a new worker:
// the browser finds it at the next visit, and it keeps the new build's files
// in a cache of its own, each checked against its digest (a file of another
// build fails the install, which is tried again later, so a cache never holds
// a mix of builds). A page asks for every file with its build's name
// (?build=), and is answered from that build's cache: a page that began with
// one build finishes with it, while the next load takes the newest. The
// newest build and the one before it are kept.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const PREFIX = 'peltravonix-';
const CACHE = PREFIX + BUILD;
const BUILDS = PREFIX + 'builds';

const hex = (bytes) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      const cache = await caches.open(CACHE);
      for (const [name, digest] of FILES) {
        const response = await fetch(new Request(name, { cache: 'no-store' }));
        if (!response.ok) throw new Error(`${name}: ${response.status}`);
        if (hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) !== digest) {
          throw new Error(`${name} is of another build than ${BUILD}`);
        }
        await cache.put(name, response);
      }
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const builds = await caches.open(BUILDS);
    const listed = await builds.match('builds');
    const kept = [...(listed ? await listed.json() : []).filter((b) => b !== BUILD), BUILD].slice(-2);
    await builds.put('builds', new Response(JSON.stringify(kept)));
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== BUILDS && !kept.includes(name.slice(PREFIX.length))) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The folder's address, with or without index.html and a query: the page.
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  const build = url.searchParams.get('build') || BUILD;
  event.respondWith((async () => {
    if (await caches.has(PREFIX + build)) {
      const kept = await (await caches.open(PREFIX + build)).match(name);
      if (kept) return kept;
    }
    return fetch(request);
  })());
});
