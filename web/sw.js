// Keeps the site for offline play. Each build has a folder of its own (builds/<build>/: the
// page's script, style and sound worklet, the program, its data and vortalux.js), which index.html names, and
// a cache of its own; the site's layout (cmake/AssembleWebSite.cmake) fills in the build and
// its files. A new build served makes the browser install this worker anew, which stores the
// new files and takes over. A page that was loading the build before meanwhile still asks for
// that build's files by their names, so one visit plays the files of one build: that build's
// cache is kept until the next one takes over, and older ones are dropped.
// Only the site's own paths are answered from the caches; anything else goes to the network.
const BUILD = "@BUILD@";
// The site's caches have a prefix of their own: the game keeps other caches beside them (the
// promotion's pictures), which an update must leave alone.
const SITE_CACHES = "vortalux-site-";
const CACHE = SITE_CACHES + BUILD;
const FILES = [@FILES@];

const SCOPE = new URL(self.registration.scope);
const PAGE = new URL("index.html", SCOPE);
const OWN_PATHS = new Set(FILES.map((file) => new URL(file, SCOPE).pathname));
const BUILDS = new URL("builds/", SCOPE).pathname;

// The page (at the site's folder too, whatever its parameters), a file of this build, or a
// file in the folder of any build.
function isSitePath(pathname) {
  if (pathname === SCOPE.pathname || OWN_PATHS.has(pathname)) return true;
  return pathname.startsWith(BUILDS) && /^[0-9a-f]+\/[^/]+$/.test(pathname.slice(BUILDS.length));
}

// This build's cache first, then the one kept from the build before.
async function fromSiteCaches(request, options) {
  const own = await (await caches.open(CACHE)).match(request, options);
  if (own) return own;
  for (const name of await caches.keys()) {
    if (!name.startsWith(SITE_CACHES) || name === CACHE) continue;
    const kept = await (await caches.open(name)).match(request, options);
    if (kept) return kept;
  }
  return undefined;
}

// A file of a build's folder never changes under its name.
const inBuildFolder = (file) => file.startsWith("builds/");

// Installed once the page has loaded its build (the page registers this worker then), so every
// file comes down once: a build's own files from what the page's loads left in the browser's
// HTTP cache (fetched again only where that cache kept nothing), the site's few files that
// keep their names from build to build fresh from the server (a revalidation, where the host
// sends validators).
self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(async (file) => {
      if (await cache.match(file)) return;
      const response = await fetch(new Request(file, { cache: inBuildFolder(file) ? "force-cache" : "no-cache" }));
      if (!response.ok) throw new Error(`${file}: the server answered ${response.status}`);
      await cache.put(file, response);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    // The caches are listed in the order they were made: the last of the others is the
    // build this worker replaces.
    const others = (await caches.keys()).filter((name) => name.startsWith(SITE_CACHES) && name !== CACHE);
    for (const name of others.slice(0, -1)) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !isSitePath(url.pathname)) return;
  event.respondWith((async () => {
    const page = url.pathname === SCOPE.pathname || url.pathname === PAGE.pathname;
    const cached = page ? await fromSiteCaches(PAGE.href, { ignoreSearch: true }) : await fromSiteCaches(request);
    return cached || fetch(request);
  })());
});
