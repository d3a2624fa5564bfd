// Serves the browser build's site on the loopback address, with the headers a host of the
// site must send (README, "In a browser"): the one server of `make web`, its figures and the
// browser tests.
//
//   node scripts/web-serve.mjs SITE PORT [PROMOTION]
//
// PROMOTION is the cross-promotion service's address (the build's VORTALUX_CROSS_SERVICE),
// whose origin the page may fetch from and show pictures of. PORT 0 takes a free port. Every
// answer is marked to be checked again with the server, so that a new build is seen at the
// next visit (the service worker serves it offline).
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

export const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// The origin of a promotion service's address ("" for none); an address that is no http or
// https one is refused.
export function promotionOrigin(address) {
  if (!address) return "";
  let url;
  try {
    url = new URL(address);
  } catch {
    throw new Error(`the promotion's address is no URL: ${JSON.stringify(address)}`);
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || !url.host)
    throw new Error(`the promotion's address is no http or https address: ${JSON.stringify(address)}`);
  return url.origin;
}

// The headers of every answer: the page runs its own scripts and WebAssembly only, talks to
// its own origin and the promotion's, shows pictures from those (and data: addresses), and is
// never framed; no answer is read as another type than it says, and no address is passed on.
export function siteHeaders(promotion = "") {
  const other = promotion ? ` ${promotion}` : "";
  return {
    "Content-Security-Policy": `default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; ` +
      `connect-src 'self'${other}; img-src 'self' data:${other}; frame-ancestors 'none'`,
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
    "Cache-Control": "no-cache",
  };
}

// The file of the site a path names, or null: within the site's folder only, a folder's
// index.html for a path that ends in "/".
function siteFile(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes("\0")) return null;
  if (decoded.endsWith("/")) decoded += "index.html";
  const full = path.resolve(root, "." + path.posix.normalize(decoded));
  if (!full.startsWith(root + path.sep)) return null;
  try {
    return fs.statSync(full).isFile() ? full : null;
  } catch {
    return null;
  }
}

// Serves `root` on 127.0.0.1 (port 0: one the system chose) with the site's headers for the
// promotion at `promotion` (an address, or ""); stop() closes it and every connection.
// gzip: files are sent gzip-packed to a browser that takes it, as many hosts send them.
// bitsPerSecond: every answer shares a link of that speed (a phone's connection), 0: as fast
// as the loopback goes.
// bytesSent() counts the bodies' bytes as they went out (packed where packed), which tells
// what a visit cost.
export async function serveSite(root, { port = 0, promotion = "", gzip = false, bitsPerSecond = 0 } = {}) {
  root = path.resolve(root);
  const headers = siteHeaders(promotionOrigin(promotion));
  const packed = new Map();  // file → its gzip form, made once
  let sent = 0;
  const server = http.createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { ...headers, Allow: "GET, HEAD" }).end();
      return;
    }
    const url = new URL(request.url, "http://127.0.0.1");
    const file = siteFile(root, url.pathname);
    if (!file) {
      response.writeHead(404, { ...headers, "Content-Type": "text/plain; charset=utf-8" }).end("not found\n");
      return;
    }
    const type = TYPES[path.extname(file)] || "application/octet-stream";
    const packing = gzip && /\bgzip\b/.test(request.headers["accept-encoding"] || "");
    let body;
    try {
      if (!packing) body = fs.readFileSync(file);
      else body = packed.get(file) || packed.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 })).get(file);
    } catch (e) {
      console.error(`web-serve: ${url.pathname}: ${e.message}`);
      response.writeHead(500, headers).end();
      return;
    }
    response.writeHead(200, { ...headers, "Content-Type": type, "Content-Length": body.length,
                              ...(packing ? { "Content-Encoding": "gzip", Vary: "Accept-Encoding" } : {}) });
    if (request.method === "HEAD") response.end();
    else send(response, body);
  });
  // The bodies go out whole, or, on a link of bitsPerSecond, in slices that share its time.
  let linkFreeAt = 0;
  const send = (response, body) => {
    if (!bitsPerSecond) {
      sent += body.length;
      response.end(body);
      return;
    }
    const SLICE = 16384;
    let at = 0;
    const next = () => {
      if (response.destroyed) return;
      if (at >= body.length) { response.end(); return; }
      const slice = body.subarray(at, at + SLICE);
      at += slice.length;
      const now = performance.now();
      linkFreeAt = Math.max(now, linkFreeAt) + (slice.length * 8 * 1000) / bitsPerSecond;
      setTimeout(() => {
        if (response.destroyed) return;
        sent += slice.length;
        response.write(slice);
        next();
      }, linkFreeAt - now);
    };
    next();
  };
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  return {
    root,
    url: `http://127.0.0.1:${server.address().port}/`,
    bytesSent: () => sent,
    stop: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

async function main() {
  const [site, port, promotion = ""] = process.argv.slice(2);
  const number = Number(port);
  if (!site || !Number.isInteger(number) || number < 0 || number > 65535) {
    console.error("usage: node scripts/web-serve.mjs SITE PORT [PROMOTION]");
    process.exit(2);
  }
  if (!fs.existsSync(path.join(site, "index.html"))) {
    console.error(`web-serve: no site in ${site} (scripts/web build makes it)`);
    process.exit(1);
  }
  let served;
  try {
    served = await serveSite(site, { port: number, promotion });
  } catch (e) {
    console.error(`web-serve: ${e.message}`);
    process.exit(2);
  }
  console.log(`serving ${served.root} on ${served.url}${promotion ? ` (promotion: ${promotionOrigin(promotion)})` : ""}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
