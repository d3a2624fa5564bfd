// Keeps the site for offline play. Each build names its own cache (scripts/web fills in the
// build and its files): a new build served makes the browser install this worker anew, which
// stores the new files, takes over, and drops the old cache. Pages are answered from the cache
// first for the build's files; anything else goes to the network.
const BUILD = "@BUILD@";
// The site's caches have a prefix of their own: the game keeps other caches beside them (the
// promotion's pictures), which an update must leave alone.
const SITE_CACHES = "vortalux-site-";
const CACHE = SITE_CACHES + BUILD;
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the server, never from the browser's HTTP cache: the files of this build.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(SITE_CACHES) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself answers whatever its parameters are.
    const key = url.pathname.endsWith("/") || url.pathname.endsWith("/index.html")
      ? new URL("index.html", self.registration.scope).href : request;
    const cached = await cache.match(key, { ignoreSearch: key !== request });
    if (cached) return cached;
    return fetch(request);
  })());
});
