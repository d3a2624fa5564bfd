// What every browser test stands on: the built site served on the loopback address (a free
// port), and Debian's chromium headless with a profile of its own, driven by puppeteer-core.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

// The site is served by the server of `make web` (scripts/web-serve.mjs), headers and all:
// serve(root, { promotion }) on 127.0.0.1 at a port the system chose; stop() closes it.
export { serveSite as serve } from "../../scripts/web-serve.mjs";

// Debian's chromium, headless, drawing WebGL through SwiftShader, with a fresh profile (a
// first visit) that close() removes.
// lang: the browser's language (navigator.languages), e.g. "fr-FR". soundAfterInput: sound may
// start only after the player's input, as in a browser with a screen (headless lets it start).
// profile: a profile folder of the caller's (kept by close()), for a browser started again on it.
export async function launch({ lang, soundAfterInput, profile: kept } = {}) {
  const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-browser-"));
  const extra = lang ? [`--lang=${lang}`, `--accept-lang=${lang}`] : [];
  if (soundAfterInput) extra.push("--autoplay-policy=document-user-activation-required");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    // Chromium's sandbox can't run as root; anyone else keeps it.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding", ...extra],
  });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => {});
      if (!kept) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A cross-promotion service on another loopback port (another origin, so it answers with
// CORS as a real one must): "/cross/" answers with `answer()`, "/img/<name>" with the picture
// of that name, "/landing" with a page. Every request is kept in `requests` (path and query).
export async function servePromotion(pictures) {
  const requests = [];
  let answer = () => "";
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    requests.push(url);
    const headers = { "Access-Control-Allow-Origin": "*", "Cache-Control": "no-store" };
    if (url.pathname === "/cross/") {
      response.writeHead(200, { ...headers, "Content-Type": "text/plain" }).end(answer());
    } else if (url.pathname.startsWith("/img/") && pictures[url.pathname.slice(5)]) {
      response.writeHead(200, { ...headers, "Content-Type": "image/png" }).end(pictures[url.pathname.slice(5)]);
    } else if (url.pathname === "/landing") {
      response.writeHead(200, { ...headers, "Content-Type": "text/html" }).end("<title>landing</title>");
    } else {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requests,
    setAnswer: (make) => { answer = make; },
    count: (pathname) => requests.filter((u) => u.pathname === pathname).length,
    stop: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// Opens the game with its test object and waits until it has started (its frames wait for the
// test). params: the URL's parameters besides test=1.
export async function openGame(browser, siteUrl, params = {}, page = null) {
  page = page || (await browser.newPage());
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  page.on("console", (m) => { if (process.env.VORTALUX_BROWSER_LOG) console.log(`page: ${m.text()}`); });
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1 });
  const query = new URLSearchParams({ test: "1", ...params });
  await page.goto(`${siteUrl}?${query}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.vortalux, { timeout: 60000 });
  await page.evaluate(() => window.vortalux.ready);
  return page;
}

// Waits until the service worker of the page's site is active, every file of its build stored
// (its install has ended).
export async function untilOfflineCopy(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    while (!registration.active || registration.active.state !== "activated") await new Promise((r) => setTimeout(r, 50));
  });
}

// The site's policy watched in a page over all its loads: every securitypolicyviolation of
// its documents is kept, as "directive: what was refused (where)"; policyViolations(page) lists them.
const violations = new WeakMap();
export async function watchPolicy(page) {
  const seen = [];
  violations.set(page, seen);
  await page.exposeFunction("vortaluxPolicyViolation", (what) => { seen.push(what); });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      window.vortaluxPolicyViolation(`${e.violatedDirective}: ${e.blockedURI || "inline"} (${e.sourceFile}:${e.lineNumber})`);
    });
  });
  return page;
}
export const policyViolations = (page) => [...(violations.get(page) || [])];

// The game's test object, called in the page.
export const game = {
  scene: (page) => page.evaluate(() => vortalux.scene()),
  store: (page) => page.evaluate(() => vortalux.store()),
  tap: (page, name) => page.evaluate((n) => vortalux.tap(n), name),
  step: (page, frames) => page.evaluate((n) => vortalux.step(n), frames),
  script: (page, text) => page.evaluate((t) => vortalux.script(t), text),
};

// An element that is active itself and through all its parents.
export function findActive(node, name, parentsActive = true) {
  if (!node) return null;
  const active = parentsActive && node.active !== false;
  if (node.name === name && active) return node;
  for (const child of node.children || []) {
    const found = findActive(child, name, active);
    if (found) return found;
  }
  return null;
}
