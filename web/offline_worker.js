// The page's service worker: it keeps one build of the page, its own files and the shipped
// media, in a cache named by the build's version, so that a page loaded once online starts
// again without a network. Each build is served whole from its own cache (the page, its
// code and its media always of one build, whatever the network does meanwhile); a new build
// is fetched whole beside it, checked against the version, and taken over at the next load
// (docs/web.md, "Without a network").
//
// Only the page's own files and media/ are answered here. Everything else (the level packs
// and their catalog, a script named by ?script=, any address with a query) is never
// answered: the browser sends it to the network untouched, its Range and conditional
// headers included.
'use strict';

// Written in when the page is built (web/stamp_worker.sh): web/media_list.js (inside the
// worker's one script, so that the browser's check for a new build asks for one file), the
// build's version (the SHA-256 of the list of every kept file's SHA-256 and name, and of
// this script's own, so that a new worker is a new build), this script's SHA-256 and the
// page's files outside media/.
// @MEDIA_LIST@
const version = '@VERSION@';
const workerDigest = '@WORKER@';
const shell = [/* @SHELL@ */];

const cachePrefix = 'glimmerfen-page-';
const cacheName = `${cachePrefix}${version.slice(0, 16)}`;
const scope = new URL(self.registration.scope);
const shellPaths = new Set(shell.map((file) => new URL(file, scope).pathname));
const mediaPath = new URL('media/', scope).pathname;
const pagePaths = new Set([scope.pathname, new URL('index.html', scope).pathname]);

const hex = (buffer) => [...new Uint8Array(buffer)]
  .map((byte) => byte.toString(16).padStart(2, '0')).join('');
const sha256 = async (bytes) => hex(await crypto.subtle.digest('SHA-256', bytes));

// Tells the page's tabs (web/offline.js says it on their console).
async function tell(message) {
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  for (const page of pages) page.postMessage({ glimmerfen: 'offline', message });
}

// One file of the build into `cache`; its name, its SHA-256 and its bytes (let go by the
// caller but for the timing's, so that the build is never all in memory at once).
async function keep(cache, file) {
  // Asked of the server again (a 304 where the browser's HTTP cache holds it still).
  const response = await fetch(file, { cache: 'no-cache' });
  if (response.status !== 200 || response.type !== 'basic' || response.redirected) {
    throw new Error(`${file}: HTTP ${response.status}${response.redirected ? ' (redirected)' : ''}`);
  }
  const bytes = await response.clone().arrayBuffer();
  await cache.put(new URL(file, scope).href, response);
  return { file, digest: await sha256(bytes), bytes };
}

// The whole build into a cache of its own: the page's files, media/timing.txt and every
// medium it lists. The files as served must make up this worker's version; a server half
// way through publishing another build (or a proxy that changed a file) fails the install,
// and the build before stays.
async function keepBuild() {
  await caches.delete(cacheName);  // what an install cut off before left
  const cache = await caches.open(cacheName);
  const kept = [{ file: 'offline_worker.js', digest: workerDigest }];
  const keepOne = async (file) => {
    const { digest, bytes } = await keep(cache, file);
    kept.push({ file, digest });
    return bytes;
  };
  for (const file of shell) await keepOne(file);
  const timing = new TextDecoder().decode(await keepOne('media/timing.txt'));
  for (const file of new Set(GlimmerfenMediaList.listed(timing))) await keepOne(file);
  // As web/stamp_worker.sh writes it: sha256sum's lines, in byte order of the names.
  kept.sort((a, b) => (a.file < b.file ? -1 : a.file > b.file ? 1 : 0));
  const listing = kept.map(({ file, digest }) => `${digest}  ${file}\n`).join('');
  const served = await sha256(new TextEncoder().encode(listing));
  if (served !== version) {
    throw new Error(`the files served are not build ${version.slice(0, 16)} ` +
        `(they make ${served.slice(0, 16)}): the site is changing; tried again at the next load`);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild().catch(async (error) => {
    await caches.delete(cacheName);
    const message = `the page is not kept for a start without a network: ${error.message}`;
    console.warn(`glimmerfen: ${message}`);
    await tell(message);
    throw error;
  }));
});

// The build taken over: the caches of every other build go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(cachePrefix) && name !== cacheName) await caches.delete(name);
    }
  })());
});

// A new build waiting is asked to take over by the build before (below).
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// A copy of a kept response that says it is one (web/shipped_media.js does not count it as
// an answer of the network), whole or the byte range asked for.
async function answer(kept, range) {
  const headers = new Headers(kept.headers);
  headers.delete('Content-Encoding');  // the kept body is the file itself
  headers.delete('Content-Length');
  headers.set('Glimmerfen-Kept', version.slice(0, 16));
  const match = range ? /^bytes=(\d*)-(\d*)$/.exec(range.trim()) : null;
  if (!match || (match[1] === '' && match[2] === '')) {
    // No range, or several: the whole file, as the server does.
    return new Response(kept.body, { status: 200, statusText: 'OK', headers });
  }
  const blob = await kept.blob();
  const size = blob.size;
  let start;
  let end;
  if (match[1] === '') {  // the last N bytes
    start = Math.max(0, size - Number(match[2]));
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  }
  if (start >= size || start > end) {
    headers.set('Content-Range', `bytes */${size}`);
    return new Response(null, { status: 416, statusText: 'Range Not Satisfiable', headers });
  }
  headers.set('Content-Range', `bytes ${start}-${end}/${size}`);
  headers.set('Content-Length', String(end - start + 1));
  return new Response(blob.slice(start, end + 1), {
    status: 206, statusText: 'Partial Content', headers,
  });
}

async function fromCache(request) {
  const kept = await caches.match(new URL(request.url).href, { cacheName });
  if (kept) return answer(kept, request.headers.get('Range'));
  return fetch(request);  // not kept (the browser cleared it, or media/ has more than listed)
}

// A load of the page. With a new build waiting and no other tab on this one (a reload of
// the one tab, or the game opened again), the new build is asked to take over and the load
// is answered by a page that loads again as soon as it has (its tab's worker changes), so
// that the page comes from the new build; a tab still open elsewhere keeps this build until
// it is closed. Loads while it takes over get the same page: this build's cache may be gone
// by then. A new build that has not taken over within a few seconds is given up on, and
// this build serves on.
let handOverAsked = null;
const handOverPage = () => new Response(`<!doctype html>
<meta charset="utf-8"><title>Glimmerfen</title>
<script>
  const again = () => location.reload();
  navigator.serviceWorker.addEventListener('controllerchange', again);
  navigator.serviceWorker.getRegistration().then((registration) => {
    if (!registration || !registration.waiting) again();
  });
  setTimeout(again, 5000);
</script>`, { headers: { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' } });
async function alone() {
  const pages = await self.clients.matchAll({ type: 'window' });
  return pages.length === 0 || (pages.length === 1 && pages[0].visibilityState === 'visible');
}
async function openPage(request) {
  const waiting = self.registration.waiting;
  if (waiting && handOverAsked !== null && Date.now() - handOverAsked < 10000) {
    return handOverPage();
  }
  if (waiting && handOverAsked === null && await alone()) {
    handOverAsked = Date.now();
    waiting.postMessage('take over');
    return handOverPage();
  }
  const kept = await caches.match(new URL('index.html', scope).href, { cacheName });
  return kept ? answer(kept, null) : fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (request.mode === 'navigate') {
    // The page itself, with or without its parameters (?script=, ?probe=).
    if (pagePaths.has(url.pathname)) event.respondWith(openPage(request));
    return;
  }
  if (url.search !== '') return;
  if (shellPaths.has(url.pathname) || url.pathname.startsWith(mediaPath)) {
    event.respondWith(fromCache(request));
  }
});
