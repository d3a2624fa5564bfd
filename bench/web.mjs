// The browser build's figures and pictures, in Debian's headless Chromium (WebGL through
// SwiftShader) against the site served on the loopback address. Run by scripts/web:
//   node bench/web.mjs bench SITE_DIR            prints the figures
//   node bench/web.mjs idle SITE_DIR             only the idle main screen's
//   node bench/web.mjs shots SITE_DIR DOCS_DIR   writes the docs/ pictures of the browser build
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
// The browser tests' chromium, driver, fresh profile and the site's server (tests/browser,
// installed by scripts/setup).
import { launch, serve, untilOfflineCopy } from "../tests/browser/site.mjs";
import { readItem, writeItem } from "../tests/browser/items.mjs";

const [mode, site, docs] = process.argv.slice(2);
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LOADS = 5;


const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const mb = (bytes) => (bytes / 1e6).toFixed(2) + " MB";

// Milliseconds from the navigation's start to the game's first drawn frame, and to the
// page's marks before it.
const MARKS = ["vortalux-files-loaded", "vortalux-game-started", "vortalux-first-frame"];
async function firstFrameMs(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("vortalux-first-frame").length > 0,
                             { timeout: 60000, polling: 20 });
  return page.evaluate((marks) => marks.map((m) => performance.getEntriesByName(m)[0].startTime), MARKS);
}

function siteSizes(site) {
  let total = 0, gzipped = 0;
  const rows = [];
  const walk = (d) => {
    for (const entry of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, entry.name);
      if (entry.isDirectory()) { walk(p); continue; }
      const bytes = fs.readFileSync(p);
      const gz = zlib.gzipSync(bytes, { level: 9 }).length;
      total += bytes.length;
      gzipped += gz;
      rows.push([path.relative(site, p), bytes.length, gz]);
    }
  };
  walk(site);
  rows.sort((a, b) => b[1] - a[1]);
  return { total, gzipped, rows };
}

// What a first visit transfers, until the offline copy is kept, from a host that sends the
// files as they are or gzip-packed (without validators, as the test server does), on the
// loopback or on a link of bitsPerSecond: the bytes the server sent, and the cold first frame
// of that visit.
async function firstVisit(gzip, bitsPerSecond = 0) {
  const server = await serve(site, { gzip, bitsPerSecond });
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    const marks = await firstFrameMs(page, `${server.url}?ads=off&notifications=denied`);
    await untilOfflineCopy(page);
    return { bytes: server.bytesSent(), firstFrame: marks[MARKS.length - 1] };
  } finally {
    await close();
    await server.stop();
  }
}

async function bench(base) {
  const sizes = siteSizes(site);
  console.log(`site: ${mb(sizes.total)}, gzip ${mb(sizes.gzipped)} (goal: gzip at most 6 MB)`);
  for (const [name, bytes, gz] of sizes.rows.slice(0, 6)) console.log(`  ${name}: ${mb(bytes)}, gzip ${mb(gz)}`);
  for (const [what, gzip, size, bits] of [["plain", false, sizes.total, 0], ["gzip", true, sizes.gzipped, 0],
                                           ["gzip host on a 10 Mbit/s link", true, sizes.gzipped, 10e6]]) {
    const visit = await firstVisit(gzip, bits);
    console.log(`first visit from a ${what}${bits ? "" : " host"}, until the offline copy is kept: ${mb(visit.bytes)} sent ` +
                `(${(visit.bytes / size).toFixed(2)} × the site's ${mb(size)}; goal at most 1.10), first frame ` +
                `${visit.firstFrame.toFixed(0)} ms`);
  }

  // No ads and the reminders answered: nothing covers the machine.
  const url = `${base}/?ads=off&notifications=denied`;
  // Cold: a new browser profile each time, nothing cached, no service worker.
  const cold = [];
  for (let i = 0; i < LOADS; ++i) {
    const { browser, close } = await launch();
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    cold.push(await firstFrameMs(page, url));
    await close();
  }
  // Warm: the same profile again, after a first visit has cached the site.
  const warm = [];
  {
    const { browser, close } = await launch();
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    await firstFrameMs(page, url);
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    for (let i = 0; i < LOADS; ++i) warm.push(await firstFrameMs(page, url));
    await close();
  }
  const list = (v) => v.map((x) => x.toFixed(0)).join(", ");
  const at = (loads, i) => loads.map((marks) => marks[i]);
  const frame = (loads) => at(loads, MARKS.length - 1);
  console.log(`first drawn frame after navigation, median of ${LOADS}: cold ${median(frame(cold)).toFixed(0)} ms ` +
              `(${list(frame(cold))}; goal 3000), warm ${median(frame(warm)).toFixed(0)} ms ` +
              `(${list(frame(warm))}; goal 1500)`);
  for (const [name, loads] of [["cold", cold], ["warm", warm]])
    console.log(`  ${name}: files loaded ${median(at(loads, 0)).toFixed(0)} ms, game started ` +
                `${median(at(loads, 1)).toFixed(0)} ms, first frame ${median(frame(loads)).toFixed(0)} ms (medians)`);

  // The game's own work per frame while the reels spin, at 1170 x 2532 device pixels.
  const { browser, close } = await launch();
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.goto(`${url}&seed=3&test=1`);
  await page.waitForFunction(() => window.vortalux);
  await page.evaluate(() => vortalux.ready);
  const spin = await page.evaluate(async () => {
    vortalux.play();
    await new Promise((r) => setTimeout(r, 1000));
    const before = vortalux.frames().frames, drawnBefore = vortalux.frames().presented, started = performance.now();
    const work = [];
    // Ten spins, each measured while its reels turn (the first 1.5 s after the press).
    for (let i = 0; i < 10; ++i) {
      if (!vortalux.tap("Spin Button")) return { error: "no spin button" };
      const start = vortalux.frames().frames;
      await new Promise((r) => setTimeout(r, 1500));
      const f = vortalux.frames();
      work.push(...f.workMs.slice(f.workMs.length - (f.frames - start)));
      await new Promise((r) => setTimeout(r, 2500));
    }
    const canvas = document.getElementById("canvas");
    return { work, frames: vortalux.frames().frames - before, drawn: vortalux.frames().presented - drawnBefore,
             seconds: (performance.now() - started) / 1000,
             size: [canvas.width, canvas.height],
             heap: vortalux.heapBytes(), credit: vortalux.store().Credit };
  });
  await close();
  if (spin.error) throw new Error(spin.error);
  const sorted = [...spin.work].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(`frame work with the reels spinning at ${spin.size[0]} x ${spin.size[1]}: median ` +
              `${median(spin.work).toFixed(2)} ms, 95th percentile ${p95.toFixed(2)} ms over ${spin.work.length} ` +
              `frames (goal: median at most 8 ms); ${(spin.frames / spin.seconds).toFixed(1)} frames a second ` +
              `stepped (the browser's own drawing included), ${(spin.drawn / spin.seconds).toFixed(1)} drawn`);
  console.log(`wasm heap: ${mb(spin.heap)}`);
  await idle(base);
  await storage(base);
}

// CPU time (user + system, clock ticks from /proc) of the browser's renderer and GPU processes.
function chromiumTicks(browserPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch { /* gone meanwhile */ }
  }
  const descends = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)?.ppid ?? 0) if (p === browserPid) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, info] of parents) {
    if (pid === browserPid || !descends(pid)) continue;
    let cmdline = "";
    try { cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"); } catch { continue; }
    if (cmdline.includes("--type=renderer") || cmdline.includes("--type=gpu-process")) ticks += info.ticks;
  }
  return ticks;
}

// The idle main screen in real time: the renderer's and GPU process's CPU over 10 s, once the
// game has run 10 s, and the frames a second the game stepped and drew.
async function idle(base) {
  const { browser, close } = await launch();
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.goto(`${base}/?ads=off&notifications=denied&seed=3&test=1`);
  await page.waitForFunction(() => window.vortalux);
  await page.evaluate(() => vortalux.ready);
  await page.evaluate(() => vortalux.play());
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  await sleep(10000);
  const pid = browser.process().pid;
  const ticksPerSecond = 100;  // USER_HZ, as Linux reports /proc's times
  const t0 = chromiumTicks(pid), f0 = await page.evaluate(() => vortalux.frames());
  await sleep(10000);
  const t1 = chromiumTicks(pid), f1 = await page.evaluate(() => vortalux.frames());
  await close();
  const cpu = ((t1 - t0) / ticksPerSecond / 10) * 100;
  console.log(`idle main screen at 1170 x 2532: renderer + GPU process ${cpu.toFixed(1)} % of one core (goal: at most ` +
              `5 %); ${((f1.frames - f0.frames) / 10).toFixed(1)} frames a second stepped, ` +
              `${((f1.presented - f0.presented) / 10).toFixed(1)} drawn`);
}

// The checksum of an item's body, as entriesitem writes it (FNV-1a, 64 bits).
function fnv1a(text) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(text, "latin1")) hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return hash.toString(16).padStart(16, "0");
}

// What a commit costs in IndexedDB (from the write's transaction asked to its completion), how
// long the reels waited for a spin to be stored, and the frames' own work with a saved game of
// `fillerBytes` more (0: the game's own entries only), over ten spins played in real time.
async function storageRun(base, fillerBytes) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    const waits = [];
    page.on("console", (m) => {
      const waited = /the reels waited (\d+) ms/.exec(m.text());
      if (waited) waits.push(Number(waited[1]));
    });
    await page.setViewport(PHONE);
    const url = `${base}/?ads=off&notifications=denied&seed=3&now=2026-12-23T09:00:00Z&test=1`;
    await page.goto(url);
    await page.waitForFunction(() => window.vortalux);
    await page.evaluate(() => vortalux.ready);
    if (fillerBytes > 0) {
      // A whole saved item with a foreign entry of that size, as an edited or grown save.
      await page.evaluate(() => vortalux.step(30));
      const item = await readItem(page, "vortalux.save");
      const lines = item.split("\n").slice(1).filter(Boolean);
      lines.push("zz-filler\t" + "x".repeat(fillerBytes));
      lines.sort();
      const body = lines.map((l) => l + "\n").join("");
      await writeItem(page, "vortalux.save", `VORTALUX save 1 ${lines.length} ${fnv1a(body)}\n${body}`);
      await page.reload();
      await page.waitForFunction(() => window.vortalux);
      await page.evaluate(() => vortalux.ready);
    }
    return await page.evaluate(async () => {
      vortalux.play();
      await new Promise((r) => setTimeout(r, 1000));
      const start = vortalux.frames().frames, written = vortalux.storageTimes().length;
      for (let i = 0; i < 10; ++i) {
        vortalux.tap("Spin Button");
        await new Promise((r) => setTimeout(r, 3000));
      }
      const f = vortalux.frames();
      return { work: f.workMs.slice(Math.max(0, f.workMs.length - (f.frames - start))),
               commits: vortalux.storageTimes().slice(written) };
    }).then((r) => ({ ...r, waits }));
  } finally {
    await close();
  }
}

async function storage(base) {
  const q = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
  for (const [what, filler] of [["the game's own save", 0], ["a save of 4.5 MB", 4500000]]) {
    const r = await storageRun(base, filler);
    console.log(`${what}: a commit in IndexedDB takes median ${median(r.commits).toFixed(1)} ms, 95th percentile ` +
                `${q(r.commits, 0.95).toFixed(1)} ms (${r.commits.length} commits); the reels waited for it ` +
                `${r.waits.length} times in 10 spins${r.waits.length ? ` (${r.waits.join(", ")} ms)` : ""}; frame work ` +
                `median ${median(r.work).toFixed(2)} ms, longest ${q(r.work, 1).toFixed(2)} ms`);
  }
}

async function shots(base, dir) {
  const { browser, close } = await launch();
  // Each picture in a fresh profile of its own (no saved game of the one before); reminders
  // answered for the run, so that their permission dialog covers nothing.
  const shoot = async (file, viewport, query, commands) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport);
    await page.goto(`${base}/?test=1&now=2026-12-23T09:00:00Z&notifications=denied&${query}`);
    await page.waitForFunction(() => window.vortalux);
    await page.evaluate(() => vortalux.ready);
    const reports = await page.evaluate((c) => vortalux.script(c), commands);
    if (reports.length) throw new Error(`${file}: ${reports.join("; ")}`);
    await page.screenshot({ path: path.join(dir, file) });
    await context.close();
    console.log(`${file}`);
  };
  await shoot("web-start-390x844@3.png", PHONE, "ads=off&seed=5", "frames 60");
  await shoot("web-win-390x844@3.png", PHONE, "ads=off&seed=5", "frames 30\ntap Spin Button\nwait 2.8");
  await shoot("web-free-credits-390x844@3.png", PHONE, "ads=off&seed=5",
              "frames 30\ntap FreeCredit Button\nwait 1");
  await shoot("web-paytable-390x844@3.png", PHONE, "ads=off&seed=5", "frames 30\ntap Paytable Area\nframes 30");
  // The same phone held in landscape, with the test banner under the machine's buttons.
  await shoot("web-start-844x390@3.png", { ...PHONE, width: PHONE.height, height: PHONE.width, isLandscape: true },
              "seed=5", "frames 30\ntap Consent Button\nwait 1.5");
  await shoot("web-desktop-1600x900.png", { width: 1600, height: 900, deviceScaleFactor: 1 }, "seed=5",
              "frames 30\ntap Consent Button\nwait 1.5");
  await close();
}

if ((mode !== "bench" && mode !== "idle" && mode !== "shots") || !site || (mode === "shots" && !docs)) {
  console.error("usage: node bench/web.mjs bench SITE_DIR | idle SITE_DIR | shots SITE_DIR DOCS_DIR");
  process.exit(2);
}
const served = await serve(site);
// The server goes with the run, whether the figures came out or not.
try {
  const base = served.url.replace(/\/$/, "");
  if (mode === "bench") await bench(base);
  else if (mode === "idle") await idle(base);
  else await shots(base, docs);
} finally {
  await served.stop();
}
