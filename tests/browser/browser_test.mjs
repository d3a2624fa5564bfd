// The browser tests: the built site in Debian's chromium headless, through the game's test
// object (the page opened with test=1). One case a run, named on the command line:
//
//   node browser_test.mjs --site build-web/site --case NAME [--native build/vortalux]
//
// Exit status 0 when the case holds; otherwise every failed expectation is printed.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { serve, servePromotion, launch, openGame, game, findActive, watchPolicy, policyViolations, untilOfflineCopy }
  from "./site.mjs";
import { readItem, readItems, writeItem } from "./items.mjs";
import { killedAfter } from "./killed.mjs";

const START = "2026-12-23T09:00:00Z";
const REFUSED = "VORTALUX is already running in another tab";
const SAVE_ITEM = "vortalux.save";
const SCHEDULE_ITEM = "vortalux.notifications";
const CONSENT_ITEM = "vortalux.test-ads";

const failures = [];
function expect(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}
function expectEqual(actual, expected, what) {
  return expect(JSON.stringify(actual) === JSON.stringify(expected),
                `${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}
const number = (text) => Number(text);
// A counter of the main screen as a number ("1,234" → 1234).
function shown(scene, name) {
  const e = findActive(scene, name);
  return e && e.text !== undefined ? Number(String(e.text).replace(/[^0-9-]/g, "")) : NaN;
}
// The credit as stored, or as the main screen shows it before anything was stored.
async function creditNow(page) {
  const stored = (await game.store(page)).Credit;
  return stored !== undefined ? number(stored) : shown(await game.scene(page), "CreditNumber");
}
// The stake a spin pays: the bet per line times the lines, as the main screen shows them.
async function stakeNow(page) {
  const scene = await game.scene(page);
  return shown(scene, "Bet Number") * shown(scene, "Line Number");
}
// Taps the spin button; the stored credit must then be lower by the stake, in that frame.
async function paidSpin(page, what) {
  const credit = await creditNow(page), stake = await stakeNow(page);
  expect(stake > 0 && credit >= stake, `${what}: a stake to pay (${stake}) from the credit (${credit})`);
  expect(await game.tap(page, "Spin Button"), `${what}: the spin button can be tapped`);
  await game.step(page, 1);
  expectEqual(number((await game.store(page)).Credit), credit - stake, `${what}: the stored credit after the tap`);
}
const ledger = (store) => ({ Credit: store.Credit, WinAll: store.WinAll, PlayCount: store.PlayCount });

// The consent form answered, the banner shown, and the game's own question about reminders
// answered where it is asked: play can begin.
async function consent(page) {
  await game.step(page, 90);
  expect(!!findActive(await game.scene(page), "Consent Button"), "the consent form is on screen");
  expect(await game.tap(page, "Consent Button"), "\"Consent Button\" can be tapped");
  await game.step(page, 90);
  if (findActive(await game.scene(page), "Notification Permission")) {
    expect(await game.tap(page, "Don't Allow Button"), "the reminders' question can be answered");
    await game.step(page, 30);
  }
}

// Frames until the stored play count passes `count`; the frames it took, or -1.
async function stepUntilSettled(page, count, maxFrames = 1200) {
  for (let f = 1; f <= maxFrames; ++f) {
    await game.step(page, 1);
    if (number((await game.store(page)).PlayCount || 0) > count) return f;
  }
  return -1;
}

// The page loaded again, the game started again and past its first frames.
async function restart(page) {
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.vortalux, { timeout: 60000 });
  await page.evaluate(() => vortalux.ready);
  await game.step(page, 30);
}

// Single frames, with the browser's own work (its fetches) between them, until `holds` holds
// for the scene; false after maxFrames.
async function stepUntil(page, holds, maxFrames = 600) {
  for (let f = 0; f < maxFrames; ++f) {
    if (holds(await game.scene(page))) return true;
    await game.step(page, 1);
    await new Promise((r) => setTimeout(r, 5));
  }
  return false;
}

// The entries of a storage item ("VORTALUX <kind> 1 <count> <checksum>", then one
// "name<TAB>content" line each, '\\' and "\\xHH" escaped), as name → content.
function itemEntries(text) {
  const unescape = (t) => t.replace(/\\(\\|x[0-9a-fA-F]{2})/g,
                                    (_, e) => (e === "\\" ? "\\" : String.fromCharCode(parseInt(e.slice(1), 16))));
  const entries = {};
  for (const line of (text || "").split("\n").slice(1)) {
    if (!line) continue;
    const tab = line.indexOf("\t");
    entries[unescape(line.slice(0, tab))] = unescape(line.slice(tab + 1));
  }
  return sorted(entries);
}

// The desktop's saved game as its database holds it, name → content (read with Python's
// sqlite3: the file is the desktop program's own).
function sqliteEntries(file) {
  const read = "import json, sqlite3, sys; print(json.dumps(dict(sqlite3.connect(sys.argv[1]).execute(" +
               "'SELECT key, value FROM prefs'))))";
  return sorted(JSON.parse(execFileSync("python3", ["-c", read, file], { encoding: "utf8" })));
}

// The page opened at `query` without a game: the line its page of its own shows (null when
// none came), and whether anything was stored or a game started.
async function refusal(browser, site, query) {
  const page = await browser.newPage();
  try {
    await page.goto(`${site.url}?${query}`, { waitUntil: "load" });
    // Waited for as a boolean and read after: waiting for the text itself left the driver
    // unable to open a fourteenth page.
    const shown = await page.waitForFunction(() => {
      const m = document.getElementById("message");
      return !!(m && !m.hidden && document.getElementById("message-text").textContent);
    }, { timeout: 60000 }).then(() => true, () => false);
    const line = shown ? await page.evaluate(() => document.getElementById("message-text").textContent) : null;
    if (process.env.VORTALUX_BROWSER_LOG) console.log(`${query.slice(0, 200)}: ${line}`);
    const stored = await page.evaluate(async () => localStorage.length + (await indexedDB.databases()).length);
    const started = await page.evaluate(() => (window.vortalux ? vortalux.ready.then(() => true, () => false) : false));
    return { line, stored, started };
  } finally {
    await page.close();
  }
}

// The page's line for `query` is `line`, the game not started and nothing stored.
async function expectRefused(browser, site, query, line) {
  const what = query.length > 120 ? `${query.slice(0, 120)}…` : query;
  const r = await refusal(browser, site, query);
  expectEqual(r.line, line, `${what}: the page's line`);
  expectEqual(r.stored, 0, `${what}: nothing stored`);
  expectEqual(r.started, false, `${what}: no game started`);
}

// The files of the program a page loaded (its script and style, the program, its data,
// vortalux.js), as "BUILD/name" from the page's own record of what it fetched.
const PROGRAM_FILES = ["vortalux-page.js", "vortalux-page.css", "vortalux-access.js", "vortalux-access.css", "vortalux.js", "vortalux.wasm", "vortalux.data"];
async function programFiles(page) {
  const names = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
  return names.map((n) => new URL(n).pathname.match(/\/builds\/([0-9a-f]+)\/([^/]+)$/))
    .filter((m) => m && PROGRAM_FILES.includes(m[2])).map((m) => `${m[1]}/${m[2]}`).sort();
}

// Two builds of the site for a new one to be put up over the first: copies of the built site,
// each marking in its vortalux.js which build ran it (self.vortaluxBuildPlayed), the second
// under a build name of its own.
function twoBuilds(siteRoot, work) {
  const first = fs.readFileSync(path.join(siteRoot, "sw.js"), "utf8").match(/const BUILD = "([0-9a-f]+)"/)[1];
  const second = (BigInt(`0x${first}`) ^ 0xfffffffffffn).toString(16).padStart(first.length, "0");
  const make = (build) => {
    const dir = path.join(work, build);
    fs.cpSync(siteRoot, dir, { recursive: true });
    if (build !== first) {
      fs.renameSync(path.join(dir, "builds", first), path.join(dir, "builds", build));
      for (const file of ["index.html", "sw.js"]) {
        const text = fs.readFileSync(path.join(dir, file), "utf8");
        fs.writeFileSync(path.join(dir, file), text.replaceAll(first, build));
      }
    }
    fs.appendFileSync(path.join(dir, "builds", build, "vortalux.js"), `\nself.vortaluxBuildPlayed = "${build}";\n`);
    return { build, dir };
  };
  return [make(first), make(second)];
}

// The same entries with their names in order, so that two maps compare as texts.
const sorted = (entries) => Object.fromEntries(Object.entries(entries).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));

// Every element of the tree with its place on screen: the sum of its parents' positions (the
// scene's scales are 1 where these cases look), active through all its parents.
function placed(node, at = [0, 0], out = [], parentsActive = true) {
  const active = parentsActive && node.active !== false;
  const here = [at[0] + (node.position || [0, 0])[0], at[1] + (node.position || [0, 0])[1]];
  if (active) out.push({ name: node.name, at: here, size: node.size, parts: node.parts || [] });
  for (const child of node.children || []) placed(child, here, out, active);
  return out;
}
const placeOf = (scene, name) => placed(scene).find((e) => e.name === name);
const MAIN_BUTTONS = ["Spin Button", "Bet Button", "Payline Button", "Leaderboard Button", "FreeCredit Button",
                      "SettingButton"];
const PHONE_PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const PHONE_LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

// The viewport changed and the game's next frame has laid it out for it.
async function turnTo(page, viewport) {
  await page.setViewport(viewport);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await game.step(page, 2);
}

// Every element of the tree on screen with where it is drawn: its world position and scale
// (its parents' positions scaled by their parents' scales), active through all its parents.
function drawnElements(node, at = [0, 0], scale = [1, 1], out = []) {
  if (node.active === false) return out;
  const local = node.position || [0, 0], own = node.scale || [1, 1];
  const here = [at[0] + local[0] * scale[0], at[1] + local[1] * scale[1]];
  const worldScale = [scale[0] * own[0], scale[1] * own[1]];
  out.push({ node, at: here, scale: worldScale });
  for (const child of node.children || []) drawnElements(child, here, worldScale, out);
  return out;
}

// CSS pixels a design unit is drawn at on the page's canvas: the screen's units (the game
// view's background) fitted into the canvas's box, as the game fits them.
async function cssPixelsPerUnit(page, scene) {
  const bg = findActive(scene, "GameView") && findActive(findActive(scene, "GameView"), "BG");
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return [r.width, r.height];
  });
  return Math.min(box[0] / bg.size[0], box[1] / bg.size[1]);
}

// Each text on screen with the height its smallest letters are drawn at in CSS pixels: its
// size as drawn (a text shrunk into its box at its shrunk size, a <size=N> part in proportion).
async function textHeights(page) {
  const scene = await game.scene(page);
  const perUnit = await cssPixelsPerUnit(page, scene);
  return drawnElements(scene).filter(({ node }) => node.text).map(({ node, scale }) => {
    const sizes = [node.fontSize, ...[...node.text.matchAll(/<size=(\d+)>/g)].map((m) => Number(m[1]))];
    const drawn = Math.min(...sizes) * (node.drawnSize / node.fontSize);
    return { name: node.name, text: node.text, css: drawn * Math.abs(scale[1]) * perUnit };
  });
}

// Every text on screen at least `smallest` CSS pixels high, as `what` shows it.
async function expectReadable(page, what, smallest = 12) {
  const texts = await textHeights(page);
  expect(texts.length > 0, `${what}: texts on screen`);
  for (const t of texts) {
    expect(t.css >= smallest - 0.01,
           `${what}: "${t.text.slice(0, 60)}" (${t.name}) is ${t.css.toFixed(1)} CSS px high, under ${smallest}`);
  }
}

// The counters' captions, BET/LINE the last of them, end inside the machine's frame (its rim
// is 20 units of its 640, so its inside reaches 300 units either side of its centre) on the
// screen the page has now. A text's drawn width is whole pixels: its edge is known to a pixel.
const FRAME_INNER = 300;
async function expectCaptionsInFrame(page, what) {
  const scene = await game.scene(page);
  const onePixel = 1 / ((await cssPixelsPerUnit(page, scene)) * (await page.evaluate(() => devicePixelRatio)));
  const placedNow = drawnElements(scene);
  const machine = placedNow.find((e) => e.node.name === "Machine");
  if (!expect(!!machine, `${what}: the machine is on screen`)) return;
  for (const name of ["CreditLabel", "Win Label", "Line Label", "Bet Label"]) {
    const caption = placedNow.find((e) => e.node.name === name);
    if (!expect(!!caption && caption.node.drawnWidth > 0, `${what}: ${name} is drawn`)) continue;
    const scale = Math.abs(machine.scale[0]);
    const half = caption.node.drawnWidth * Math.abs(caption.scale[0]) / scale / 2;
    const centre = (caption.at[0] - machine.at[0]) / scale;
    expect(centre - half >= -FRAME_INNER - onePixel && centre + half <= FRAME_INNER + onePixel,
           `${what}: "${caption.node.text}" from ${(centre - half).toFixed(1)} to ${(centre + half).toFixed(1)} ` +
           `of the machine's units, outside its frame's ±${FRAME_INNER}`);
  }
}

// The wait after a win (from its settlement to the credits shown counted up) in game time, on
// a page whose animation frames come at framesPerSecond of a clock of the test's own: each
// frame advances the page's clock by exactly one frame, however fast the machine runs them.
async function waitAfterWinAt(browser, site, framesPerSecond) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument((rate) => {
    let now = 0;
    const frame = 1000 / rate;
    performance.now = () => now;
    window.requestAnimationFrame = (callback) => setTimeout(() => {
      now += frame;
      callback(now);
      if (window.vortaluxProbe) window.vortaluxProbe(now);
    }, 0);
  }, framesPerSecond);
  await openGame(browser, site.url, { seed: "34", now: START, ads: "off", notifications: "denied" }, page);
  const wait = await page.evaluate(() => new Promise((done) => {
    const find = (node, name) => {
      if (node.name === name) return node;
      for (const child of node.children || []) { const f = find(child, name); if (f) return f; }
      return null;
    };
    let settledAt = null;
    window.vortaluxProbe = (now) => {
      const stored = vortalux.store();
      if (settledAt === null && Number(stored.PlayCount || 0) >= 1) settledAt = now;
      if (settledAt === null) return;
      const shown = find(vortalux.scene(), "CreditNumber").text.replace(/,/g, "");
      if (shown === stored.Credit) { window.vortaluxProbe = null; done({ ms: now - settledAt, credit: shown }); }
    };
    for (let i = 0; i < 6; ++i) vortalux.tap("Bet Button");  // bet 9: a win of 675 counts for seconds
    vortalux.tap("Spin Button");
    vortalux.play();
  }));
  await context.close();
  return wait;
}

const cases = {
  // A phone 360 CSS px wide: every text of the main screen and of each popup opened in turn
  // reads at 12 CSS px or more as drawn, the pay table's paragraph included, and BET/LINE ends
  // inside the machine's frame there, turned to landscape and on a desktop.
  async readable({ browser, site }) {
    const phone = { width: 360, height: 800, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    // A page of the game on a screen of its own from its first frame.
    const openOn = async (viewport, params) => {
      const page = await openGame(browser, site.url, params, await (await browser.createBrowserContext()).newPage());
      await page.setViewport(viewport);
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.vortalux);
      await page.evaluate(() => vortalux.ready);
      const pixels = viewport.width * (viewport.deviceScaleFactor || 1);
      expectEqual(await page.evaluate(() => document.getElementById("canvas").width), pixels, `the canvas is ${pixels} pixels wide`);
      return page;
    };
    const shown = async (page, name) => !!findActive(await game.scene(page), name);
    // A full-screen ad that comes between screens is read, then played to its end and closed.
    const throughAd = async (page, what) => {
      if (!(await shown(page, "AdFullScreen"))) return;
      await expectReadable(page, `the ad ${what}`);
      await game.script(page, "wait 6\n");
      if (await shown(page, "AdFullScreen")) {
        await expectReadable(page, `the ad ${what}, finished`);
        await game.script(page, "tap AdClose\nframes 30\n");
      }
      expect(!(await shown(page, "AdFullScreen")), `the ad ${what} ends`);
    };
    const open = async (page, tap, name, what) => {
      expect(await game.tap(page, tap), `${tap} can be tapped`);
      await game.step(page, 30);
      if (name !== "AdFullScreen") await throughAd(page, `before ${what}`);
      return expect(await shown(page, name), `${what} (${name}) is on screen after ${tap}`);
    };
    const back = async (page, name) => {
      await game.script(page, "key Escape\nframes 30\n");
      await throughAd(page, `after ${name}`);
      expect(!(await shown(page, name)), `${name} closes with the back key`);
    };

    const page = await openOn(phone, { seed: "7", now: START, ads: "delay=0.1" });
    await game.step(page, 90);
    if (expect(await shown(page, "ConsentForm"), "the consent form is on screen")) await expectReadable(page, "the consent form");
    expect(await game.tap(page, "Consent Button"), "the consent form can be answered");
    await game.step(page, 90);
    if (expect(await shown(page, "Notification Permission"), "the reminders' question is on screen")) {
      await expectReadable(page, "the reminders' question");
      expect(await game.tap(page, "Don't Allow Button"), "the reminders' question can be answered");
      await game.step(page, 30);
    }
    await expectReadable(page, "the main screen");
    await expectCaptionsInFrame(page, "the main screen on a 360-px phone");

    // Each popup from the main screen, its texts checked, then closed with the back key.
    for (const [tap, name, what] of [["Paytable Area", "Paytable Panel", "the pay table"],
                                     ["SettingButton", "Sound Button", "the settings"],
                                     ["FreeCredit Button", "HourlyButton", "the free credits"]]) {
      if (await open(page, tap, name, what)) {
        await expectReadable(page, what);
        if (name === "Paytable Panel") {
          expect((await textHeights(page)).some((t) => t.name === "Wild Mode Return"), "the pay table's WILD MODE paragraph is checked");
        }
      }
      await back(page, name);
    }
    if (await open(page, "Leaderboard Button", "GamesSignIn", "the games profile's sign-in")) {
      await expectReadable(page, "the games profile's sign-in");
      if (await open(page, "GamesSignIn Button", "Leaderboard", "the leaderboard")) await expectReadable(page, "the leaderboard");
      await back(page, "Leaderboard");
    }
    if (await open(page, "SettingButton", "Sound Button", "the settings") &&
        await open(page, "AchievementButton", "Achievements", "the achievements")) {
      await expectReadable(page, "the achievements");
      await back(page, "Achievements");
    }
    if (await shown(page, "Sound Button")) await back(page, "Sound Button");
    // The popup's video loads in its first tenth of a second (the page's ads' delay).
    if (await open(page, "FreeCredit Button", "HourlyButton", "the free credits") &&
        await open(page, "RewardAdsButton", "AdFullScreen", "a video")) {
      await expectReadable(page, "a video");
      await game.script(page, "key Escape\nframes 10\n");
      if (expect(await shown(page, "AdCloseQuestion"), "the back key in a video asks whether to close it")) {
        await expectReadable(page, "the question whether to close a video");
      }
    }

    // A video that is not ready yet: the game's alert.
    const noVideo = await openOn(phone, { seed: "7", now: START, ads: "fill=0,consent=not-required", notifications: "denied" });
    await game.step(noVideo, 30);
    if (await open(noVideo, "FreeCredit Button", "HourlyButton", "the free credits") &&
        await open(noVideo, "RewardAdsButton", "AlertBG", "the alert of a video not ready")) {
      await expectReadable(noVideo, "the alert of a video not ready");
    }

    // BET/LINE on the phone turned, and on a desktop.
    await turnTo(page, { ...phone, width: 800, height: 360, isLandscape: true });
    await expectCaptionsInFrame(page, "the main screen on a phone turned to landscape");
    const desktop = await openOn({ width: 1280, height: 800, deviceScaleFactor: 1 }, { seed: "7", now: START, ads: "off", notifications: "denied" });
    await expectCaptionsInFrame(desktop, "the main screen on a 1280 × 800 desktop");
  },

  // The counters step on game time: the wait after a win at 10 frames a second is the wait at 60.
  async "count-rate"({ browser, site }) {
    const at60 = await waitAfterWinAt(browser, site, 60);
    const at10 = await waitAfterWinAt(browser, site, 10);
    expectEqual(at10.credit, at60.credit, "the same win is counted up");
    expect(at60.ms > 2000, `a win of 675 counts for seconds (${at60.ms} ms at 60 frames a second)`);
    expect(Math.abs(at10.ms - at60.ms) <= 0.1 * at60.ms,
           `the wait at 10 frames a second (${at10.ms} ms) is within 10 % of the wait at 60 (${at60.ms} ms)`);
  },

  // A phone turned in the middle of a spin: the spin lands and pays as it would have, the game
  // is laid out as one started on the turned screen, and no button lies under the banner.
  async rotation({ browser, site }) {
    const params = { seed: "5", now: START, notifications: "denied" };
    const page = await openGame(browser, site.url, params);
    await page.setViewport(PHONE_PORTRAIT);
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.vortalux);
    await page.evaluate(() => vortalux.ready);
    await consent(page);
    const before = await creditNow(page);
    expect(await game.tap(page, "Spin Button"), "SPIN can be tapped");
    await game.step(page, 20);
    const paid = await creditNow(page);
    expect(paid < before, "the spin is paid at its tap");
    await turnTo(page, PHONE_LANDSCAPE);
    expectEqual(number((await game.store(page)).PlayCount || 0), 0, "the spin is still under way after the turn");
    const turned = await game.scene(page);
    const bg = placeOf(turned, "BG");
    expect(bg && Math.abs(bg.size[0] / bg.size[1] - 844 / 390) < 0.01, `the background fills the turned screen (${bg && bg.size})`);
    expectEqual(await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height].join("x")), "2532x1170",
                "the canvas has the turned screen's pixels");
    const banner = placeOf(turned, "AdBanner");
    expect(!!banner, "the test banner is shown");
    for (const name of MAIN_BUTTONS) {
      const b = placeOf(turned, name);
      expect(!!b, `${name} is on screen`);
      if (b && banner) expect(b.at[1] - b.size[1] / 2 >= banner.at[1] + banner.size[1] / 2 - 0.01,
                              `${name} lies above the banner (${b.at[1] - b.size[1] / 2} over ${banner.at[1] + banner.size[1] / 2})`);
    }
    expect(await stepUntilSettled(page, 0) > 0, "the spin lands and is settled after the turn");
    const settled = await game.store(page);

    // The same spin on a phone held in landscape from the start.
    const fresh = await openGame(browser, site.url, params, await (await browser.createBrowserContext()).newPage());
    await fresh.setViewport(PHONE_LANDSCAPE);
    await fresh.reload({ waitUntil: "load" });
    await fresh.waitForFunction(() => window.vortalux);
    await fresh.evaluate(() => vortalux.ready);
    const started = await game.scene(fresh);
    for (const name of ["BG", "Machine", "SettingButton", "Paytable Area", ...MAIN_BUTTONS]) {
      const a = placeOf(turned, name), b = placeOf(started, name);
      expectEqual(JSON.stringify(a && [a.at, a.size]), JSON.stringify(b && [b.at, b.size]),
                  `${name} stands as on a phone started in landscape`);
    }
    expectEqual(settled.Credit, String(paid + number(settled.WinAll)), "the turned spin pays its win on the paid credit");
  },


  // The whole browser killed after committed spins, gifts and videos' rewards: see killed.mjs.
  async "killed-spins"({ site }) {
    for (const f of await killedAfter("spin", site, 15, 1001)) failures.push(f);
  },
  async "killed-spins-more"({ site }) {
    for (const f of await killedAfter("spin", site, 15, 5005)) failures.push(f);
  },
  async "killed-gifts"({ site }) {
    for (const f of await killedAfter("gift", site, 12, 2002)) failures.push(f);
  },
  async "killed-videos"({ site }) {
    for (const f of await killedAfter("video", site, 12, 3003)) failures.push(f);
  },

  // A first visit asks for consent; a tap on its button brings the test banner.
  async consent({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "3", now: START });
    await game.step(page, 90);
    const scene = await game.scene(page);
    expect(!!findActive(scene, "ConsentForm"), "a first visit shows the consent form");
    expect(!findActive(scene, "AdBanner"), "no banner before the answer");
    expect(await game.tap(page, "Consent Button"), "\"Consent Button\" can be tapped");
    await game.step(page, 90);
    const after = await game.scene(page);
    expect(!findActive(after, "ConsentForm"), "the consent form is gone after the tap");
    expect(!!findActive(after, "AdBanner"), "the test banner is shown after consent");
  },

  // A paid spin lowers the stored credit by the stake at the tap, in the tap's frame.
  async "paid-spin"({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "5", now: START });
    await consent(page);
    await paidSpin(page, "a first spin");
    // A second one at a higher bet: the stake is the one at the tap.
    expect(await stepUntilSettled(page, 0) > 0, "the first spin is settled");
    await game.step(page, 120);
    await game.tap(page, "Bet Button");
    await game.step(page, 2);
    await paidSpin(page, "a spin at a higher bet");
    const item = await readItem(page, SAVE_ITEM);
    expect(item && item.startsWith("VORTALUX save 1 "), "the save is one IndexedDB item");
    expectEqual(await page.evaluate(() => vortalux.storageKind()), "IndexedDB", "the game plays on IndexedDB");
  },

  // A reload finds credits, bet, lines and play count as they were.
  async reload({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "9", now: START });
    await consent(page);
    await game.tap(page, "Bet Button");
    await game.tap(page, "Payline Button");
    await game.step(page, 2);
    const count = number((await game.store(page)).PlayCount || 0);
    await game.tap(page, "Spin Button");
    expect(await stepUntilSettled(page, count) > 0, "the spin is settled");
    await game.step(page, 600);
    const before = await game.store(page);
    const credit = findActive(await game.scene(page), "CreditNumber");
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.vortalux);
    await page.evaluate(() => vortalux.ready);
    await game.step(page, 2);
    const after = await game.store(page);
    for (const key of ["Credit", "Bet", "Payline", "PlayCount"]) expectEqual(after[key], before[key], `${key} after a reload`);
    const shown = findActive(await game.scene(page), "CreditNumber");
    expectEqual(shown && shown.text, credit && credit.text, "the credit shown after a reload");
    await game.step(page, 90);
    expect(!findActive(await game.scene(page), "ConsentForm"), "the consent given is not asked again");
  },

  // The tab closed right after the frame that settles a spin: the next visit has the settled
  // ledger, and settles nothing again.
  async "tab-closed"({ browser, site }) {
    let page = await openGame(browser, site.url, { seed: "21", now: START });
    await consent(page);
    const before = await game.store(page);
    await game.tap(page, "Spin Button");
    const frames = await stepUntilSettled(page, number(before.PlayCount || 0));
    expect(frames > 0, "the spin is settled");
    const settled = ledger(await game.store(page));
    await page.close();  // within the frame after the settlement's commit
    page = await openGame(browser, site.url, { seed: "77", now: START });
    expectEqual(ledger(await game.store(page)), settled, "the ledger at the next visit");
    await game.step(page, 600);
    expectEqual(ledger(await game.store(page)), settled, "nothing settled twice");
  },

  // The renderer crashes while the reels turn: the next visit settles that spin once, exactly
  // as the same spin uninterrupted.
  async crash({ browser, site }) {
    const reference = await openGame(browser, site.url, { seed: "33", now: START });
    await consent(reference);
    const start = await game.store(reference);
    await game.tap(reference, "Spin Button");
    expect(await stepUntilSettled(reference, number(start.PlayCount || 0)) > 0, "the reference spin is settled");
    const expected = ledger(await game.store(reference));
    await reference.close();

    const { browser: other, close } = await launch();
    try {
      let page = await openGame(other, site.url, { seed: "33", now: START });
      await consent(page);
      expectEqual(ledger(await game.store(page)), ledger(start), "the same start as the reference");
      await game.tap(page, "Spin Button");
      await game.step(page, 12);
      const turning = await game.store(page);
      expect(!!turning.UnfinishedSpin || number(turning.PlayCount || 0) === number(start.PlayCount || 0),
             "the reels still turn at the crash");
      // The crash's own answer never comes (the renderer is gone): wait for the page's crash.
      const session = await page.createCDPSession();
      const crashed = new Promise((resolve) => page.once("error", () => resolve(true)));
      session.send("Page.crash").catch(() => {});
      expect(await Promise.race([crashed, new Promise((r) => setTimeout(() => r(false), 20000))]),
             "the renderer crashed");
      page = await openGame(other, site.url, { seed: "1234", now: START });
      await game.step(page, 600);
      expectEqual(ledger(await game.store(page)), expected, "the ledger after the crash");
    } finally {
      await close();
    }
  },

  // A second tab of the site shows the line of its own and neither plays nor writes; the first
  // plays on.
  async "second-tab"({ browser, site }) {
    const first = await openGame(browser, site.url, { seed: "4", now: START });
    await consent(first);
    const everything = async () => JSON.stringify(await readItems(first));
    const second = await browser.newPage();
    await second.bringToFront();
    // The first tab in the background has stored what it keeps there; from here on only the
    // second one could write.
    await first.waitForFunction(() => document.visibilityState === "hidden", { timeout: 10000 });
    const stored = await everything();
    await second.goto(`${site.url}?test=1&seed=4&now=${START}`, { waitUntil: "load" });
    await second.waitForFunction((text) => document.body.innerText.includes(text), { timeout: 60000 }, REFUSED);
    expect(!(await second.evaluate(() => {
      const c = document.querySelector("canvas");
      return c && c.offsetParent !== null && getComputedStyle(c).visibility !== "hidden";
    })), "the second tab shows no game");
    expectEqual(await second.evaluate(() => vortalux.ready.then(() => "started", () => "refused")), "refused",
                "the second tab's game does not start");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expectEqual(await everything(), stored, "the second tab wrote nothing");
    // Back to the first tab: it plays on.
    await first.bringToFront();
    await first.waitForFunction(() => document.visibilityState === "visible");
    await game.step(first, 2);
    await paidSpin(first, "the first tab plays on");
  },

  // The page hidden is the app's background, shown again its foreground; a page being left
  // is a background handled inside the browser's event. The game plays paused between test
  // steps, so only the page's own events can take it there. Going to the background schedules
  // the return reminders again from that moment (the game started them at its start); coming
  // back records the return.
  async "page-life"({ browser, site }) {
    const schedule = (page) => readItem(page, SCHEDULE_ITEM);
    const first = await openGame(browser, site.url, { seed: "6", now: START, notifications: "allowed" });
    await consent(first);
    await game.step(first, 600);  // ten seconds on from the reminders the start scheduled
    const atStart = await schedule(first);
    expect(atStart !== null, "the start scheduled the reminders");
    const other = await browser.newPage();
    await other.bringToFront();
    await first.waitForFunction(() => document.visibilityState === "hidden", { timeout: 10000 });
    const hidden = await schedule(first);
    expect(hidden !== null && hidden !== atStart, "hidden: the reminders are scheduled again from now");
    expectEqual((await game.store(first)).banner, undefined, "no return recorded before the page is shown again");
    await first.bringToFront();
    await first.waitForFunction(() => document.visibilityState === "visible", { timeout: 10000 });
    expect(!!(await game.store(first)).banner, "shown again: the return to the game is recorded");
    expectEqual(await schedule(first), hidden, "shown again: the reminders stay as the background left them");

    // Left: a fresh profile, the page navigated away with no frame run after the last step.
    const { browser: fresh, close } = await launch();
    try {
      const page = await openGame(fresh, site.url, { seed: "6", now: START, notifications: "allowed" });
      await consent(page);
      await game.step(page, 600);
      const before = await schedule(page);
      await page.goto("about:blank");
      const reader = await fresh.newPage();
      await reader.goto(`${site.url}manifest.webmanifest`);  // the site's origin, without the game
      const left = await readItem(reader, SCHEDULE_ITEM);
      expect(left !== null && left !== before, "left: the reminders were scheduled and stored in the page's last event");
    } finally {
      await close();
    }
  },

  // The cross-promotion through the browser's fetch, asked in the browser's language at the
  // seventh start; its picture is kept in the browser's cache and not fetched again at the
  // next start; its link opens in a new tab, and only a web address does.
  // The site is served with the promotion's origin in its policy, as the build's own service
  // would be, and the page breaks none of it.
  async promotion({ site }) {
    const picture = fs.readFileSync(path.join(site.root, "icons", "icon-192.png"));
    const promo = await servePromotion({ "promo.png": picture });
    const promoted = await serve(site.root, { promotion: promo.base });
    const { browser, close } = await launch({ lang: "fr-FR" });
    try {
      let link = `${promo.base}/landing`;
      promo.setAnswer(() => `${promo.base}/img/promo.png|${link}`);
      const params = { seed: "10", now: START, "cross-url": promo.base };
      const page = await watchPolicy(await browser.newPage());
      await openGame(browser, promoted.url, params, page);
      await consent(page);
      // Starts two to six ask for nothing.
      for (let start = 2; start <= 6; ++start) await restart(page);
      expectEqual(promo.count("/cross/"), 0, "nothing asked before the seventh start");

      await restart(page);
      expect(await stepUntil(page, (scene) => !!findActive(scene, "Banner")), "the seventh start shows the promotion");
      const asked = promo.requests.find((u) => u.pathname === "/cross/");
      expectEqual(asked && asked.searchParams.get("lang"), "fr", "asked in the browser's language");
      expectEqual(promo.count("/img/promo.png"), 1, "the picture is fetched once");
      const kept = await page.evaluate(async (url) => {
        const cache = await caches.open("vortalux-pictures");
        return !!(await cache.match(url));
      }, `${promo.base}/img/promo.png`);
      expect(kept, "the picture is kept in the browser's cache");

      const opened = new Promise((resolve) => browser.once("targetcreated", (t) => resolve(t.url())));
      expect(await game.tap(page, "BannerDownload"), "the promotion's button can be tapped");
      await game.step(page, 1);
      const url = await Promise.race([opened, new Promise((r) => setTimeout(() => r(null), 5000))]);
      expectEqual(url, link, "the link opens in a new tab");

      // The next start: shown again, its picture from the browser's cache; a link that is
      // no web address opens nothing.
      link = "market://details?id=vortalux";
      await page.bringToFront();
      await restart(page);
      expect(await stepUntil(page, (scene) => !!findActive(scene, "Banner")), "the eighth start shows the promotion");
      expectEqual(promo.count("/cross/"), 2, "the eighth start asks again");
      expectEqual(promo.count("/img/promo.png"), 1, "the picture comes from the browser's cache");
      const pagesBefore = (await browser.pages()).length;
      expect(await game.tap(page, "BannerDownload"), "the promotion's button can be tapped again");
      await game.step(page, 1);
      await new Promise((r) => setTimeout(r, 1000));
      expectEqual((await browser.pages()).length, pagesBefore, "a store address opens no tab in the browser");
      expectEqual(policyViolations(page), [], "no request the site's policy refused");
    } finally {
      await close();
      await promo.stop();
      await promoted.stop();
    }
  },

  // Reminders through the browser's notifications, only after the game's own question: the
  // browser's permission is asked only once the player allowed them there, and a reminder
  // falling due while the page is open is shown. Declined in the game, none is shown even
  // where the browser would allow it.
  async reminders({ site }) {
    const HOURLY = "★⏰Time to pick your Hourly Free Credits🎁!";
    const origin = new URL(site.url).origin;
    const visit = async (answer) => {
      const { browser, close } = await launch();
      try {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(() => {
          // Watches the page's use of the browser's notifications, passing every call on.
          const Real = window.Notification, seen = { asked: 0, shown: [] };
          window.seenNotifications = seen;
          if (!Real) return;
          const Watched = function (title, options) { seen.shown.push(title); return new Real(title, options); };
          Object.defineProperty(Watched, "permission", { get: () => Real.permission });
          Watched.requestPermission = (...args) => { ++seen.asked; return Real.requestPermission(...args); };
          window.Notification = Watched;
        });
        await openGame(browser, site.url, { seed: "2", now: START }, page);
        const seen = () => page.evaluate(() => window.seenNotifications);
        await game.step(page, 90);
        await game.tap(page, "Consent Button");
        await game.step(page, 90);
        expect(!!findActive(await game.scene(page), "Notification Permission"), `${answer}: the game asks first`);
        expectEqual((await seen()).asked, 0, `${answer}: the browser is not asked before the game's question`);
        expect(await game.tap(page, answer), `${answer}: the game's question can be answered`);
        await game.step(page, 2);
        expectEqual((await seen()).asked, answer === "Allow Button" ? 1 : 0,
                    `${answer}: the browser's permission asked once the player allowed reminders`);
        // The browser's own answer is yes either way; the hourly reminder is due at 09:05.
        await browser.defaultBrowserContext().overridePermissions(origin, ["notifications"]);
        for (let minute = 0; minute < 6; ++minute) await game.step(page, 3600);
        return (await seen()).shown;
      } finally {
        await close();
      }
    };
    const allowed = await visit("Allow Button");
    expect(allowed.includes(HOURLY), `allowed: the hourly reminder is shown while the page is open (shown: ${JSON.stringify(allowed)})`);
    const declined = await visit("Don't Allow Button");
    expectEqual(declined, [], "declined in the game: no reminder is shown");
  },

  // The site's storage full or damaged: a full quota is played through, said once on screen,
  // and stored once there is room again; a damaged save is copied aside, never erased, and
  // the game plays on and stores again.
  async storage({ browser, site }) {
    // The origin's quota made too small for anything before its first visit (the browser
    // applies a quota as the origin's storage is first opened).
    const fresh = await browser.newPage();
    const session = await fresh.createCDPSession();
    const origin = new URL(site.url).origin;
    await session.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: 1000 });
    const page = await openGame(browser, site.url, { seed: "14", now: START, notifications: "denied" }, fresh);
    await consent(page);
    expect(!!findActive(await game.scene(page), "SaveNotice"), "a full storage: the game says progress can't be saved");
    expectEqual(await readItem(page, SAVE_ITEM), null, "a full storage: nothing stored");
    await paidSpin(page, "a full storage");
    await game.step(page, 600);
    expect(!findActive(await game.scene(page), "SaveNotice"), "the notice goes after a while");
    await session.send("Storage.overrideQuotaForOrigin", { origin });
    await new Promise((r) => setTimeout(r, 1500));  // the consent's write is tried again each second
    await game.step(page, 2);
    const stored = await readItem(page, SAVE_ITEM);
    expect(stored && stored.startsWith("VORTALUX save 1 "), "room again: the save is written whole");
    expectEqual(number((await game.store(page)).Credit), await creditNow(page), "room again: the credit is stored");
    await game.step(page, 90);
    expect(!findActive(await game.scene(page), "SaveNotice"), "said once: no notice once it is stored");
    expect(!!(await readItem(page, CONSENT_ITEM)), "room again: the consent answer is kept too");

    // A torn save: half of the item.
    const torn = stored.slice(0, Math.floor(stored.length / 2));
    await writeItem(page, SAVE_ITEM, torn);
    await restart(page);
    expect(!!findActive(await game.scene(page), "SaveDamageNotice"), "a damaged save: the game says so, and what it kept");
    await game.step(page, 90);
    expect(!findActive(await game.scene(page), "ConsentForm"), "the consent kept late is not asked again");
    const names = (await readItems(page)).map(([name]) => name);
    const aside = names.filter((n) => n.startsWith(`${SAVE_ITEM}.damaged-`));
    expectEqual(aside.length, 1, `the damaged save is moved aside (items: ${JSON.stringify(names)})`);
    if (aside.length) expectEqual(await readItem(page, aside[0]), torn, "the copy aside is the damaged save as it was");
    await paidSpin(page, "after a damaged save");
    await game.step(page, 2);
    const again = await readItem(page, SAVE_ITEM);
    expect(again && again.startsWith("VORTALUX save 1 ") && again !== torn, "the game stores again after a damaged save");
  },

  // A browser without IndexedDB: the game keeps its progress in localStorage, and the page
  // says so; a reload finds it there.
  async "no-indexeddb"({ browser, site }) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => { Object.defineProperty(window, "indexedDB", { value: undefined }); });
    await openGame(browser, site.url, { seed: "31", now: START, notifications: "denied", ads: "off" }, page);
    expectEqual(await page.evaluate(() => vortalux.storageKind()), "localStorage", "the game plays on localStorage");
    const note = await page.evaluate(() => { const n = document.getElementById("storage-note"); return n && n.textContent; });
    expect(!!note && note.includes("local storage"), `the page says where progress is kept (${JSON.stringify(note)})`);
    await game.step(page, 30);
    await paidSpin(page, "a spin on localStorage");
    const item = await page.evaluate((name) => localStorage.getItem(name), SAVE_ITEM);
    expect(item && item.startsWith("VORTALUX save 1 "), "the save is a localStorage item");
    expect(await stepUntilSettled(page, 0) > 0, "the spin is settled");
    const before = ledger(await game.store(page));
    await restart(page);
    expectEqual(ledger(await game.store(page)), before, "a reload finds the progress there");
  },

  // The browser's pictures of docs/ drawn again by this site (bench/web.mjs shots), byte for
  // byte as they are kept.
  async "docs-pictures"({ site }) {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-shots-"));
    try {
      execFileSync("node", ["bench/web.mjs", "shots", site.root, out], { stdio: ["ignore", "ignore", "pipe"] });
      const kept = fs.readdirSync("docs").filter((n) => n.startsWith("web-") && n.endsWith(".png"));
      expect(kept.length > 0, "docs/ keeps pictures of the browser build");
      for (const name of kept) {
        const drawn = path.join(out, name);
        expect(fs.existsSync(drawn), `docs/${name} is drawn by bench/web.mjs shots`);
        if (fs.existsSync(drawn)) expect(fs.readFileSync(drawn).equals(fs.readFileSync(path.join("docs", name))),
                                         `docs/${name}: drawn as it is kept`);
      }
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  },

  // A slow disk: while the storage's writes do not complete, a paid spin's reels spin on and
  // nothing is settled; once they complete, the reels land and the spin is settled.
  async "slow-storage"({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "23", now: START, notifications: "denied", ads: "off" });
    await game.step(page, 30);
    const before = number((await game.store(page)).PlayCount || 0);
    await page.evaluate(() => vortalux.holdStorage(true));
    expect(await game.tap(page, "Spin Button"), "the spin button can be tapped");
    await page.evaluate(() => vortalux.play());
    await new Promise((r) => setTimeout(r, 4000));
    await page.evaluate(() => vortalux.pause());
    expectEqual(number((await game.store(page)).PlayCount || 0), before, "held: the spin is not settled");
    const frames = await page.evaluate(() => vortalux.frames().frames);
    expect(frames > 40, `held: the game's frames went on (${frames})`);
    await page.evaluate(() => { vortalux.holdStorage(false); vortalux.play(); });
    const settled = await page.waitForFunction((n) => Number(vortalux.store().PlayCount || 0) > n,
                                               { timeout: 20000 }, before).then(() => true, () => false);
    expect(settled, "released: the reels land and the spin is settled");
  },

  // The items an earlier build kept in localStorage are read once and moved into IndexedDB:
  // the game plays on from them, and they leave localStorage once IndexedDB holds them.
  async "from-local-storage"({ browser, site }) {
    let page = await openGame(browser, site.url, { seed: "18", now: START, notifications: "denied" });
    await consent(page);
    await paidSpin(page, "a spin before the move");
    await game.step(page, 600);
    const before = await game.store(page);
    const items = await readItems(page);
    expect(items.some(([name]) => name === SAVE_ITEM), "the save is in IndexedDB");
    // As an earlier build left them: every item in localStorage, none in IndexedDB.
    await page.goto(`${site.url}manifest.webmanifest`);
    await page.evaluate(async (kept) => {
      await new Promise((resolve, reject) => {
        const gone = indexedDB.deleteDatabase("vortalux");
        gone.onsuccess = resolve;
        gone.onerror = () => reject(gone.error);
        gone.onblocked = resolve;
      });
      for (const [name, text] of kept) localStorage.setItem(name, text);
    }, items);
    page = await openGame(browser, site.url, { seed: "19", now: START, notifications: "denied" }, page);
    await game.step(page, 30);
    const after = await game.store(page);
    for (const key of ["Credit", "PlayCount", "Bet", "Payline"])
      expectEqual(after[key], before[key], `${key} read from the earlier build's localStorage`);
    expect(!findActive(await game.scene(page), "ConsentForm"), "the consent given there is not asked again");
    expectEqual(await page.evaluate(() => Object.keys(localStorage).filter((n) => n.startsWith("vortalux."))), [],
                "moved: nothing of the game's is left in localStorage");
    const moved = new Map(await readItems(page));
    for (const [name, text] of items) {
      if (name !== SAVE_ITEM && name !== SCHEDULE_ITEM) expectEqual(moved.get(name), text, `${name} moved as it was`);
    }
    await paidSpin(page, "a spin after the move");
  },

  // The sound starts at the player's first tap on a phone, click or key press on a desktop, in
  // a browser that lets sound start only after the player's input. The page is watched without
  // the test object: each of its calls would count as the player's input.
  async sound({ site }) {
    const inputs = {
      tap: { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
             press: (page) => page.touchscreen.tap(195, 422) },
      click: { viewport: { width: 1280, height: 800, deviceScaleFactor: 1 }, press: (page) => page.mouse.click(640, 400) },
      key: { viewport: { width: 1280, height: 800, deviceScaleFactor: 1 }, press: (page) => page.keyboard.press("KeyB") },
    };
    const { browser, close } = await launch({ soundAfterInput: true });
    try {
      for (const [name, input] of Object.entries(inputs)) {
        const page = await browser.newPage();
        await page.setViewport(input.viewport);
        const session = await page.createCDPSession();
        const ask = async (expression) =>
          (await session.send("Runtime.evaluate", { expression, userGesture: false, returnByValue: true })).result.value;
        const sound = () => ask("window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : null");
        const until = async (holds) => {
          for (let i = 0; i < 300; ++i) {
            if (await holds()) return true;
            await new Promise((r) => setTimeout(r, 100));
          }
          return false;
        };
        await page.goto(site.url, { waitUntil: "load" });
        expect(await until(async () => await ask("performance.getEntriesByName('vortalux-first-frame').length > 0")),
               `${name}: the game draws its first frame`);
        expectEqual(await sound(), "suspended", `${name}: no sound before the player's input`);
        await input.press(page);
        expect(await until(async () => (await sound()) === "running"),
               `${name}: the sound plays after the first input (it is ${JSON.stringify(await sound())})`);
        await page.close();
      }
    } finally {
      await close();
    }
  },

  // The game's sound leaves through an AudioWorklet (no deprecated script processor is made),
  // and what it plays is the game's: a key's button sound reaches the worklet as samples.
  async "sound-worklet"({ site }) {
    const { browser, close } = await launch({ soundAfterInput: true });
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
      await page.evaluateOnNewDocument(() => {
        // Script processors the browser makes, and the loudest sample handed to a worklet.
        const heard = { scriptProcessors: 0, blocks: 0, loudest: 0 };
        window.heardSound = heard;
        const make = AudioContext.prototype.createScriptProcessor;
        AudioContext.prototype.createScriptProcessor = function (...args) { ++heard.scriptProcessors; return make.apply(this, args); };
        const post = MessagePort.prototype.postMessage;
        MessagePort.prototype.postMessage = function (data, ...rest) {
          if (Array.isArray(data) && data[0] instanceof Float32Array) {
            ++heard.blocks;
            for (const channel of data) for (const v of channel) heard.loudest = Math.max(heard.loudest, Math.abs(v));
          }
          return post.call(this, data, ...rest);
        };
      });
      // Nothing covers the machine, so that B raises the bet with its button's sound.
      await page.goto(`${site.url}?ads=off&notifications=denied`, { waitUntil: "load" });
      await page.waitForFunction(() => performance.getEntriesByName("vortalux-first-frame").length > 0, { timeout: 60000 });
      await page.keyboard.press("KeyB");
      const heard = await page.waitForFunction(() => window.heardSound.loudest > 0 && window.heardSound, { timeout: 30000 })
        .then((h) => h.jsonValue(), () => page.evaluate(() => window.heardSound));
      expect(heard.blocks > 0, `blocks of sound reach the worklet (${JSON.stringify(heard)})`);
      expect(heard.loudest > 0, `the button's sound is heard (${JSON.stringify(heard)})`);
      expectEqual(heard.scriptProcessors, 0, "script processors made");
    } finally {
      await close();
    }
  },

  // At rest the page runs the screen's animations itself (the glow's pulse over FREE CREDITS,
  // the machine's chasing lamps) over a canvas that draws nothing; a popup over them has the
  // game draw them again; test frames draw them on the canvas. The sound rests after three
  // quiet seconds and wakes at the next sound.
  async "idle-animations"({ site }) {
    const { browser, close } = await launch({ soundAfterInput: true });
    try {
      const page = await openGame(browser, site.url, { seed: "5", now: START, notifications: "denied", ads: "off" });
      await page.setViewport(PHONE_PORTRAIT);
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.vortalux);
      await page.evaluate(() => vortalux.ready);
      const laidOver = () => page.evaluate(() => [...document.querySelectorAll("#animations > .shown > *")].map((e) => {
        const r = e.getBoundingClientRect();
        return { kind: e.className, x: r.x, y: r.y, w: r.width, h: r.height, frames: e.querySelectorAll("canvas").length,
                 opacity: Number(getComputedStyle(e).opacity) };
      }));
      await game.step(page, 60);
      expectEqual(await laidOver(), [], "nothing is laid over the canvas while a test steps the frames");

      await page.evaluate(() => vortalux.play());
      await page.keyboard.press("KeyB");  // a sound, and the page's first input: the sound runs
      await new Promise((r) => setTimeout(r, 1500));
      const over = await laidOver();
      expectEqual(over.map((o) => o.kind), ["pulse", "frames"], "the glow and the lamps are laid over the canvas");
      const glow = over.find((o) => o.kind === "pulse"), lamps = over.find((o) => o.kind === "frames");
      const onFreeCredits = async (glow, where) => {
        const free = await page.evaluate(() => {
          const b = [...document.querySelectorAll("#access button")].find((e) => e.textContent === "FREE CREDITS");
          const r = b && b.getBoundingClientRect();
          return r && { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        });
        expect(glow && free && Math.abs(glow.x + glow.w / 2 - free.x) < 1.5 && Math.abs(glow.y + glow.h / 2 - free.y) < 1.5,
               `the glow is centred on FREE CREDITS ${where} (${JSON.stringify(glow)} over ${JSON.stringify(free)})`);
      };
      await onFreeCredits(glow, "held upright");
      expect(lamps && lamps.frames === 3 && lamps.w > 300, `the lamps' three frames span the machine (${JSON.stringify(lamps)})`);
      const opacities = [];
      for (let i = 0; i < 4; ++i) {
        opacities.push(await page.evaluate(() => Number(getComputedStyle(document.querySelector("#animations .pulse")).opacity)));
        await new Promise((r) => setTimeout(r, 110));
      }
      expect(new Set(opacities).size > 1, `the glow pulses (${opacities})`);
      const before = await page.evaluate(() => vortalux.frames());
      await new Promise((r) => setTimeout(r, 3000));
      const after = await page.evaluate(() => vortalux.frames());
      expectEqual(after.presented - before.presented, 0, "frames drawn on the canvas at rest");
      expect(after.frames > before.frames, "the game steps on meanwhile");
      expectEqual(await page.evaluate(() => Module.SDL2.audioContext.state), "suspended",
                  "the sound rests after three quiet seconds");
      await page.keyboard.press("KeyB");
      await page.waitForFunction(() => Module.SDL2.audioContext.state === "running", { timeout: 5000 })
        .catch(() => expect(false, "the next sound wakes the sound"));

      // Under the settings the game draws them again; closed, the page runs them again, from
      // the pictures it kept.
      await page.evaluate(() => {
        const layer = Module.vortaluxAnimations, picture = layer.picture;
        window.picturesHanded = 0;
        layer.picture = (...args) => { ++window.picturesHanded; return picture.apply(layer, args); };
      });
      expect(await game.tap(page, "SettingButton"), "SETTINGS can be tapped");
      await new Promise((r) => setTimeout(r, 1000));
      expectEqual(await laidOver(), [], "nothing is laid over the settings");
      const covered = await page.evaluate(() => vortalux.frames());
      expect(covered.presented > after.presented, "the canvas draws the settings' screen");
      await page.keyboard.press("Escape");
      await new Promise((r) => setTimeout(r, 1500));
      expectEqual((await laidOver()).map((o) => o.kind), ["pulse", "frames"], "laid over again once the settings closed");
      expectEqual(await page.evaluate(() => window.picturesHanded), 0, "pictures handed to the page again");

      // A turned phone: they follow the machine to its new place.
      await page.setViewport(PHONE_LANDSCAPE);
      await new Promise((r) => setTimeout(r, 1500));
      await onFreeCredits((await laidOver()).find((o) => o.kind === "pulse"), "in landscape");
    } finally {
      await close();
    }
  },

  // Escape is back in the page as in the window: it closes the settings popup; on the bare
  // machine it does nothing (a page cannot close its tab, and an ended game would leave a dead
  // page), and the game plays on.
  async "back-key"({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "5", now: START });
    await consent(page);
    const covered = (scene) => !!findActive(scene, "Sound Button");  // the settings popup's
    expect(await game.tap(page, "SettingButton"), "the settings button can be tapped");
    await game.step(page, 30);
    expect(covered(await game.scene(page)), "the settings popup is open");
    await page.keyboard.press("Escape");
    expect(await stepUntil(page, (scene) => !covered(scene), 120), "Escape closes the settings popup");
    // Closing the settings may bring a full-screen ad; its time runs out before the bare machine.
    await game.step(page, 60 * 12);
    // An ad brought by the closing is closed by the first presses; the later ones find the
    // bare machine.
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press("Escape");
      await game.step(page, 30);
    }
    const message = await page.evaluate(() => !document.getElementById("message").hidden &&
                                              document.getElementById("message-text").textContent);
    expectEqual(message, false, "no page of its own instead of the game");
    const frames = await page.evaluate(() => vortalux.frames().frames);
    await game.step(page, 10);
    expectEqual(await page.evaluate(() => vortalux.frames().frames), frames + 10, "the game's frames go on");
    await paidSpin(page, "a spin after Escape on the bare machine");
    await page.close();
  },

  // A URL parameter the command line would refuse shows its one line as the page, and no
  // game starts or writes anything.
  async "bad-parameter"({ browser, site }) {
    for (const query of ["test=1&seed=many", "test=1&data-dir=%2Ftmp", "test=1&screen=0x0", "test=2", "test=1&lang=fr",
                         "test=1&ads=maybe"]) {
      const { line, stored, started } = await refusal(browser, site, query);
      expect(!!line && !line.includes("\n"), `${query}: one line on the page (${JSON.stringify(line)})`);
      expect(!!line && !line.includes("--help"), `${query}: the line points to no --help, which a browser has not`);
      expectEqual(stored, 0, `${query}: nothing stored`);
      expectEqual(started, false, `${query}: no game started`);
    }
  },

  // The seed and the clock replay a game (a winning first spin, a day's gifts at every visit):
  // from the address bar they are refused with their one line, and taken only for a test,
  // where they play as the command line's.
  async "test-options"({ browser, site, native }) {
    const seedLine = "--seed is not an option of the browser game, only of its tests";
    const nowLine = "--now is not an option of the browser game, only of its tests";
    for (const [query, line] of [
      ["seed=34", seedLine],
      ["seed", seedLine],
      [`now=${START}`, nowLine],
      ["now=2026-12-24T10:00:00%2B01:00&ads=off", nowLine],
      ["ads=off&seed=34&now=2026-12-24T09:00:00Z", seedLine],
      ["test=0&seed=34", "test takes only 1, got \"0\""],
    ]) await expectRefused(browser, site, query, line);

    const script = "frames 60\ntap Spin Button\nwait 6\nframes 1\n";
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-native-"));
    try {
      fs.writeFileSync(path.join(dir, "script.txt"), script);
      execFileSync(native, ["--headless", "--seed", "34", "--now", START, "--ads", "off", "--notifications", "denied",
                            "--data-dir", path.join(dir, "data"), "--cache-dir", path.join(dir, "cache"),
                            "--script", path.join(dir, "script.txt")], { stdio: ["ignore", "ignore", "pipe"] });
      const expected = JSON.parse(execFileSync(native, ["--dump-store", "--data-dir", path.join(dir, "data")]));
      const page = await openGame(browser, site.url, { seed: "34", now: START, ads: "off", notifications: "denied" });
      expectEqual(await game.script(page, script), [], "for a test: the script runs without a report");
      expectEqual(await game.store(page), expected, "for a test: the first spin of seed 34 as the command line plays it");
      await page.close();
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  },

  // Values are read whole, as the address bar gave them: a NUL cuts nothing, and a value with
  // a control character is refused with its one line; the folders are refused whatever they
  // name, the browser's own folders and none too.
  async "url-values"({ browser, site }) {
    const noControls = (name, shown) => `--${name} takes no control characters, got "${shown}"`;
    const refused = (name) => `--${name} is not an option of the browser game`;
    for (const [query, line] of [
      ["test=1&seed=7%00junk", noControls("seed", "7\\x00junk")],
      ["cross-url=http://127.0.0.1:1%00javascript:alert(1)",
       noControls("cross-url", "http://127.0.0.1:1\\x00javascript:alert(1)")],
      ["ads=off%0Afill=0", noControls("ads", "off\\nfill=0")],
      ["games=off%C2%85", noControls("games", "off\\u0085")],
      ["notifications=denied%7F", noControls("notifications", "denied\\x7F")],
      ["screen=390x844%1B%5B2J", noControls("screen", "390x844\\x1B[2J")],
      ["se%00ed=7", "unknown option \"--se\\x00ed=7\""],
      ["data-dir=%2Fhome%2Fweb_user%2F.local%2Fshare%2Fvortalux", refused("data-dir")],
      ["test=1&data-dir=%2Fdata", refused("data-dir")],
      ["data-dir=", refused("data-dir")],
      ["data-dir", refused("data-dir")],
      ["cache-dir=%2Fhome%2Fweb_user%2F.cache%2Fvortalux", refused("cache-dir")],
      ["test=1&cache-dir=", refused("cache-dir")],
      ["cache-dir=%00", refused("cache-dir")],
    ]) await expectRefused(browser, site, query, line);
  },

  // The page's own line shows a value from the address bar as the game's lines do: escaped
  // (controls, line separators, the bidirectional controls that would reorder the line) and
  // cut after as many characters, with its length; the same value as the game shows it.
  async escaping({ browser, site }) {
    await expectRefused(browser, site, "test=%E2%80%AEyes%00", "test takes only 1, got \"\\u202Eyes\\x00\"");
    await expectRefused(browser, site, "test=", "test takes only 1, got \"\"");
    const value = "a\u0000b\u202Ec\u2066d\ne\u001b[31m\u0085\u2028\"\\ ★💎é" + "x".repeat(100000);
    const own = await refusal(browser, site, new URLSearchParams({ test: value }).toString());
    const games = await refusal(browser, site, new URLSearchParams({ ads: value }).toString());
    const prefix = "test takes only 1, got ", gamePrefix = "--ads takes no control characters, got ";
    expect(own.line !== null && own.line.startsWith(prefix), `the page's own line (${(own.line || "").slice(0, 80)})`);
    expect(games.line !== null && games.line.startsWith(gamePrefix), `the game's line (${(games.line || "").slice(0, 80)})`);
    if (own.line === null || games.line === null) return;
    const shown = own.line.slice(prefix.length);
    expectEqual(shown, games.line.slice(gamePrefix.length), "the value as the game's own line shows it");
    expect(!/[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/u.test(own.line),
           "no control or direction change left in the page's line");
    expect(shown.endsWith(`…" (${new TextEncoder().encode(value).length} bytes)`), `cut, with the value's length (${shown.slice(-40)})`);
    expect(shown.startsWith('"a\\x00b\\u202Ec\\u2066d\\ne\\x1B[31m\\u0085\\u2028\\"\\\\ ★💎éxxx'),
           `escaped from its start (${shown.slice(0, 60)})`);
    expect(shown.length < 300, `a short line (${shown.length} characters)`);
  },

  // Only the site's own paths are the site's: an unknown one is the server's 404 before the
  // worker is there and once it is (no page that hangs at "Loading…"), while the page itself,
  // whatever its parameters, comes from the worker.
  async "unknown-path"({ browser, site }) {
    const unknown = ["nothing", "nothing/", "nothing/index.html", "index.html/", "icons/", "builds/",
                     "builds/0123456789ab/vortalux.js", "builds/0123456789ab/index.html"];
    const page = await browser.newPage();
    for (const p of unknown) {
      const response = await page.goto(`${site.url}${p}`);
      expectEqual(response.status(), 404, `${p}, before any visit: the server's answer`);
    }
    await openGame(browser, site.url, { seed: "8", now: START }, page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    for (const p of unknown) {
      const response = await page.goto(`${site.url}${p}`);
      expectEqual(response.status(), 404, `${p}, under the worker: the server's answer`);
      const fetched = await page.evaluate(async (url) => (await fetch(url)).status, `${site.url}${p}?x`);
      expectEqual(fetched, 404, `${p}, fetched by a page under the worker`);
    }
    for (const p of ["", "?test=1&seed=8", "index.html", "index.html?x=1"]) {
      const response = await page.goto(`${site.url}${p}`);
      expectEqual([response.status(), response.fromServiceWorker()], [200, true], `${p || "the site's folder"}: the page from the worker`);
    }
  },

  // Every answer of the site's server has the site's policy, no type sniffing and no referrer;
  // each file the type of its kind; a promotion's origin given to the server is in the policy.
  async headers({ browser, site }) {
    const build = fs.readFileSync(path.join(site.root, "sw.js"), "utf8").match(/const BUILD = "([0-9a-f]+)"/)[1];
    const policy = (promotion) => `default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'${promotion}; ` +
                                  `img-src 'self' data:${promotion}; frame-ancestors 'none'`;
    const check = async (base, promotion, rows) => {
      for (const [p, status, type] of rows) {
        const response = await fetch(`${base}${p}`);
        await response.arrayBuffer();
        const h = (name) => response.headers.get(name);
        expectEqual([response.status, h("content-type")], [status, type], `${p || "/"}: status and type`);
        expectEqual(h("content-security-policy"), policy(promotion), `${p || "/"}: the policy`);
        expectEqual(h("x-content-type-options"), "nosniff", `${p || "/"}: no type sniffing`);
        expectEqual(h("referrer-policy"), "no-referrer", `${p || "/"}: no referrer`);
      }
    };
    const html = "text/html; charset=utf-8", js = "text/javascript; charset=utf-8";
    await check(site.url, "", [
      ["", 200, html], ["index.html", 200, html], ["sw.js", 200, js],
      ["manifest.webmanifest", 200, "application/manifest+json"], ["icons/icon-192.png", 200, "image/png"],
      [`builds/${build}/vortalux-page.js`, 200, js], [`builds/${build}/vortalux-page.css`, 200, "text/css; charset=utf-8"],
      [`builds/${build}/vortalux.js`, 200, js], [`builds/${build}/vortalux.wasm`, 200, "application/wasm"],
      [`builds/${build}/vortalux.data`, 200, "application/octet-stream"],
      ["nothing", 404, "text/plain; charset=utf-8"], ["%2e%2e/%2e%2e/etc/passwd", 404, "text/plain; charset=utf-8"],
      ["..%2f..%2fetc%2fpasswd", 404, "text/plain; charset=utf-8"], ["%00", 404, "text/plain; charset=utf-8"],
    ]);
    const promoted = await serve(site.root, { promotion: "https://cross.example.com:8443/path?x=1" });
    try {
      await check(promoted.url, " https://cross.example.com:8443", [["", 200, html], ["nothing", 404, "text/plain; charset=utf-8"]]);
    } finally {
      await promoted.stop();
    }
    for (const address of ["javascript:alert(1)", "file:///etc", "not an address"]) {
      const refusedServer = await serve(site.root, { promotion: address }).then((s) => s.stop().then(() => false), () => true);
      expect(refusedServer, `a promotion at ${address} is refused by the server`);
    }
    // The page the worker keeps answers with its policy too.
    const page = await openGame(browser, site.url, { seed: "8", now: START });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    const response = await page.goto(`${site.url}?x=1`);
    expectEqual([response.fromServiceWorker(), response.headers()["content-security-policy"]], [true, policy("")],
                "the page from the worker: the policy");
  },

  // The game plays within the site's policy: no violation on a player's visit, through a test's
  // play and at a visit from the worker; the canvas opens no menu of the browser's.
  async csp({ browser, site }) {
    const page = await watchPolicy(await browser.newPage());
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1 });
    await page.goto(site.url, { waitUntil: "load" });
    await page.waitForFunction(() => performance.getEntriesByName("vortalux-first-frame").length > 0, { timeout: 60000 });
    await page.mouse.click(195, 422);
    await new Promise((r) => setTimeout(r, 1000));
    const menu = await page.evaluate(() => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      return document.getElementById("canvas").dispatchEvent(event);
    });
    expectEqual(menu, false, "the canvas's context menu is kept off");
    await openGame(browser, site.url, { seed: "5", now: START }, page);
    await consent(page);
    await paidSpin(page, "under the policy");
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
    await restart(page);
    expect(await page.evaluate(() => navigator.serviceWorker.controller !== null), "the last visit from the worker");
    await game.step(page, 60);
    await new Promise((r) => setTimeout(r, 500));
    expectEqual(policyViolations(page), [], "no violation of the site's policy");
  },

  // A new build put up while a visit loads, the worker of the build before in charge: the new
  // build's worker takes the page over before it fetches the program, or between the program
  // and vortalux.js. Each visit plays the files of the one build its page names, and the visit
  // after plays the new build.
  async "site-update"({ site }) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-builds-"));
    const live = path.join(work, "live");
    const putUp = (build) => {
      fs.rmSync(live, { recursive: true, force: true });
      fs.cpSync(build.dir, live, { recursive: true });
    };
    const [before, after] = twoBuilds(site.root, work);
    putUp(before);
    const served = await serve(live);
    // What the page holds back until the new worker has taken it over (a slowed load): its
    // fetches and vortalux.js ("files"), or vortalux.js only ("script"). Then it asks for the
    // worker's update itself, as a forced update would.
    const holdUntilTakeover = (what) => {
      const takenOver = new Promise((resolve) => {
        navigator.serviceWorker.addEventListener("controllerchange", () => resolve(true));
        setTimeout(() => resolve(false), 30000);
      });
      window.vortaluxTakenOver = takenOver;
      if (what === "files") {
        const realFetch = window.fetch;
        window.fetch = async (...args) => { await takenOver; return realFetch(...args); };
      }
      const realAppend = Node.prototype.appendChild;
      Node.prototype.appendChild = function (child) {
        if (child instanceof HTMLScriptElement && /\/vortalux\.js$/.test(child.src)) {
          takenOver.then(() => realAppend.call(this, child));
          return child;
        }
        return realAppend.call(this, child);
      };
      navigator.serviceWorker.ready.then((registration) => registration.update()).catch(() => {});
    };
    const played = async (page, build, what) => {
      expectEqual(await programFiles(page), PROGRAM_FILES.map((f) => `${build.build}/${f}`).sort(), `${what}: the files loaded`);
      expectEqual(await page.evaluate(() => self.vortaluxBuildPlayed), build.build, `${what}: the vortalux.js that ran`);
      await game.step(page, 30);
      expect(!!findActive(await game.scene(page), "Spin Button"), `${what}: the machine is there`);
      await paidSpin(page, what);
    };
    try {
      for (const held of ["files", "script"]) {
        putUp(before);
        const { browser, close } = await launch();
        try {
          let page = await openGame(browser, served.url, { seed: "3", now: START, ads: "off", notifications: "denied" });
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
          await page.close();
          putUp(after);
          page = await browser.newPage();
          await page.evaluateOnNewDocument(holdUntilTakeover, held);
          await openGame(browser, served.url, { seed: "3", now: START, ads: "off", notifications: "denied" }, page);
          expect(await page.evaluate(() => window.vortaluxTakenOver), `${held} held: the new build's worker took over meanwhile`);
          await played(page, before, `${held} held, the visit under way`);
          // Once the new worker is active, the build before is still kept, for a visit such
          // as this one that had not fetched its files yet.
          const kept = await page.evaluate(async () => {
            const registration = await navigator.serviceWorker.ready;
            while (registration.active.state !== "activated") await new Promise((r) => setTimeout(r, 50));
            return (await caches.keys()).filter((n) => n.startsWith("vortalux-site-"));
          });
          expectEqual(kept, [before, after].map((b) => `vortalux-site-${b.build}`), `${held} held: the caches kept`);
          await page.close();
          page = await openGame(browser, served.url, { seed: "3", now: START, ads: "off", notifications: "denied" });
          await played(page, after, `${held} held, the visit after`);
          await page.close();
        } finally {
          await close();
        }
      }
    } finally {
      await served.stop();
      fs.rmSync(work, { recursive: true, force: true });
    }
  },

  // After one visit the site plays with the server stopped (the service worker's copy).
  async offline({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "8", now: START });
    await page.evaluate(async () => {
      // The worker has stored every file of the build once it is active.
      const registration = await navigator.serviceWorker.ready;
      while (!registration.active || registration.active.state !== "activated") await new Promise((r) => setTimeout(r, 100));
    });
    await consent(page);
    await site.stop();
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.vortalux, { timeout: 60000 });
    await page.evaluate(() => vortalux.ready);
    expect(await page.evaluate(() => navigator.serviceWorker.controller !== null), "the page comes from the offline copy");
    await game.step(page, 90);
    await paidSpin(page, "offline");
  },

  // For two seeds: the same stored entries and element tree as the native headless run with
  // the same seed, start time, screen and script.
  async determinism({ browser, site, native }) {
    const script = ["frames 90", "tap Consent Button", "frames 90", "tap Allow Button", "frames 30",
                    "tap Bet Button", "tap Spin Button",
                    "wait 6", "tap Spin Button", "wait 6", "frames 1"].join("\n") + "\n";
    for (const seed of ["12", "4711"]) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-native-"));
      try {
        fs.writeFileSync(path.join(dir, "script.txt"), script);
        execFileSync(native, ["--headless", "--seed", seed, "--now", START, "--screen", "1170x2532", "--data-dir",
                              path.join(dir, "data"), "--cache-dir", path.join(dir, "cache"), "--script",
                              path.join(dir, "script.txt"), "--dump-scene", path.join(dir, "scene.json")],
                     { stdio: ["ignore", "ignore", "pipe"] });
        const nativeStore = JSON.parse(execFileSync(native, ["--dump-store", "--data-dir", path.join(dir, "data")]));
        const nativeScene = JSON.parse(fs.readFileSync(path.join(dir, "scene.json"), "utf8"));

        const { browser: fresh, close } = await launch();
        try {
          const page = await openGame(fresh, site.url, { seed, now: START, screen: "1170x2532" });
          const reports = await game.script(page, script);
          expectEqual(reports, [], `seed ${seed}: the script runs without a report`);
          expectEqual(await game.store(page), nativeStore, `seed ${seed}: the stored entries`);
          // Byte for byte the desktop's entries: the same encrypted names and contents.
          const item = await readItem(page, SAVE_ITEM);
          expectEqual(itemEntries(item), sqliteEntries(path.join(dir, "data", "prefs.sqlite3")),
                      `seed ${seed}: the saved item's entries as the desktop's database holds them`);
          const tree = (node) => ({ name: node.name, position: node.position, text: node.text,
                                    active: node.active, children: (node.children || []).map(tree) });
          expectEqual(tree(await game.scene(page)), tree(nativeScene), `seed ${seed}: the element tree`);
        } finally {
          await close();
        }
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  },

  // A screen reader's view of the game: the accessibility tree names the main screen's buttons
  // in the screen's order, a button pressed from the keyboard is one tap of the game's, the live
  // region says the spin's result once the reels stop, and a popup is a dialog that takes the
  // focus and gives it back.
  async accessibility({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "6", now: START, notifications: "denied", ads: "off" });
    await game.step(page, 30);
    const cdp = await page.createCDPSession();
    // The tree as Chromium gives it to a screen reader: [role, name] of every node, in order.
    const tree = async () => {
      const { nodes } = await cdp.send("Accessibility.getFullAXTree");
      return nodes.filter((n) => !n.ignored).map((n) => ({ role: n.role && n.role.value, name: n.name && n.name.value,
                                                           id: n.nodeId, parent: n.parentId, children: n.childIds || [] }));
    };
    const named = (nodes, role) => nodes.filter((n) => n.role === role).map((n) => n.name);
    const mainButtons = ["SETTINGS", "PAY TABLE", "FREE CREDITS", "LEADERBOARD", "LINES", "BET", "SPIN"];
    expectEqual(named(await tree(), "button"), mainButtons, "the main screen's buttons by name, in the screen's order");
    expectEqual(named(await tree(), "dialog"), [], "no dialog on the main screen");
    const snapshot = await page.accessibility.snapshot();
    const flat = (node) => [node, ...(node.children || []).flatMap(flat)];
    expectEqual(flat(snapshot).filter((n) => n.role === "button").map((n) => n.name), mainButtons,
                "page.accessibility.snapshot() names the same buttons");
    expect(flat(snapshot).some((n) => n.role === "image" && n.name === "VORTALUX slot machine"), "the canvas is named");

    // Each button lies over its drawn rectangle.
    const spinBox = await page.$eval("#access button[data-key$='|SPIN|1']", (b) => {
      const r = b.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const scene = await game.scene(page);
    const spin = findActive(scene, "Spin Button");
    expect(spin && spinBox.x > 390 / 2 && spinBox.y > 844 / 2, `SPIN's button lies where SPIN is drawn (${JSON.stringify(spinBox)})`);

    // SPIN from the keyboard: one spin (Enter is not also the game's own spin key), and once
    // the reels have stopped the live region says the result and the credit.
    await page.focus("#access button[data-key$='|SPIN|1']");
    await page.keyboard.press("Enter");
    expectEqual(await stepUntilSettled(page, 0) > 0, true, "the spin pressed from the keyboard settles");
    await game.step(page, 5);
    const store = await game.store(page);
    expectEqual(number(store.PlayCount), 1, "one spin for one press");
    const liveText = async () => {
      const nodes = await tree();
      const region = nodes.find((n) => n.role === "status");
      if (!region) return null;
      const byId = new Map(nodes.map((n) => [n.id, n]));
      const texts = [];
      const walk = (n) => { if (n.role === "StaticText") texts.push(n.name); n.children.forEach((c) => byId.has(c) && walk(byId.get(c))); };
      walk(region);
      return texts;
    };
    const said = await liveText();
    expect(said !== null, "a live region (role status) is in the tree");
    const credit = Number(store.Credit).toLocaleString("en-US");
    expect(said && said.length === 2 && /^[A-Z][a-z]+( [a-z]+)?, [a-z]+( [a-z]+)?, [a-z]+( [a-z]+)?: (no win|won [0-9,]+ credits? on [0-9]+ lines?)$/.test(said[0]),
           `the live region says the reels' symbols and the win: ${JSON.stringify(said)}`);
    expectEqual(said && said[1], `Credit ${credit}`, "the live region says the credit after the settlement");
    expectEqual(await page.$eval("#access-news", (e) => e.getAttribute("aria-live")), "polite", "the live region is polite");

    // The settings popup: a dialog with its title, which takes the focus; SPIN is gone under it.
    await page.focus("#access button[data-key$='|SETTINGS|1']");
    await page.keyboard.press("Space");
    await game.step(page, 3);
    const withPopup = await tree();
    const dialogs = withPopup.filter((n) => n.role === "dialog");
    expect(dialogs.length === 1 && !!dialogs[0].name, `one named dialog: ${JSON.stringify(named(withPopup, "dialog"))}`);
    expect(!named(withPopup, "button").includes("SPIN"), "no SPIN under the popup");
    expect(named(withPopup, "button").includes("CLOSE"), "the popup's CLOSE");
    expectEqual(await page.evaluate(() => document.activeElement.getAttribute("role")), "dialog", "the dialog has the focus");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => !!document.activeElement.closest("[role=dialog]")), "Tab moves within the dialog");
    const focusShown = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    expectEqual(focusShown, "solid", "the keyboard's focus is shown");
    await page.focus("#access [role=dialog] button[data-key$='|CLOSE|1']");
    await page.keyboard.press("Enter");
    await game.step(page, 3);
    expectEqual(named(await tree(), "dialog"), [], "the dialog closed");
    expectEqual(await page.evaluate(() => document.activeElement.textContent), "SETTINGS",
                "the focus is back on what opened the dialog");
    expect(!findActive(await game.scene(page), "SettingBG"), "the popup has gone from the game");

    // A first start's dialogs one over the other: only the top one is offered, and the one
    // that follows it takes the focus.
    await page.close();
    const first = await openGame(browser, site.url, { seed: "6", now: START });
    const firstTree = await first.createCDPSession();
    const dialogsNow = async () => (await firstTree.send("Accessibility.getFullAXTree")).nodes
      .filter((n) => !n.ignored && n.role && n.role.value === "dialog").map((n) => n.name && n.name.value);
    await game.step(first, 90);
    expectEqual(await dialogsNow(), ["Ads and your privacy"], "the consent form, alone");
    expectEqual(await first.evaluate(() => document.activeElement.getAttribute("aria-label")), "Ads and your privacy",
                "the consent form has the focus");
    await first.focus("#access [role=dialog] button[data-key$='|CONSENT|1']");
    await first.keyboard.press("Enter");
    await game.step(first, 90);
    expectEqual(await dialogsNow(), ["Allow VORTALUX to send you notifications?"], "then the reminders' question, alone");
    expectEqual(await first.evaluate(() => document.activeElement.getAttribute("aria-label")),
                "Allow VORTALUX to send you notifications?", "the question has the focus");
  },

  // prefers-reduced-motion: reduce shortens the reels' spin; the outcome, stake and win stay.
  async "reduced-motion"({ site }) {
    // Each in a browser of its own: a new player's first spin.
    const spin = async (reduced) => {
      const { browser, close } = await launch();
      try {
        return await spinIn(browser, reduced);
      } finally {
        await close();
      }
    };
    const spinIn = async (browser, reduced) => {
      const page = await browser.newPage();
      if (reduced) await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
      await openGame(browser, site.url, { seed: "11", now: START, notifications: "denied", ads: "off" }, page);
      await game.step(page, 30);
      await paidSpin(page, reduced ? "reduced motion" : "usual motion");
      const frames = await stepUntilSettled(page, 0);
      const store = await game.store(page);
      return { frames, reel: store.Reel, credit: store.Credit, winAll: store.WinAll };
    };
    const usual = await spin(false), reduced = await spin(true);
    expect(usual.frames > 0 && reduced.frames > 0, "both spins settle");
    expect(reduced.frames < usual.frames / 2, `the reduced spin is shorter: ${reduced.frames} frames against ${usual.frames}`);
    expectEqual([reduced.reel, reduced.credit, reduced.winAll], [usual.reel, usual.credit, usual.winAll],
                "the same outcome, credit and winnings");
  },

  // The player's ALLOW in the game counts only with the browser's own yes: a browser that
  // refuses (asked right after the ALLOW, or blocking the site before) leaves NOTIFICATIONS in
  // the settings, whose tap asks the game's question again; a browser that grants it takes the
  // button away.
  async "notification-refused"({ site }) {
    const origin = new URL(site.url).origin;
    const cases = [
      { what: "the browser refuses when asked", grant: null, asked: 1, allowed: false },
      { what: "the browser blocks the site", grant: [], asked: 0, allowed: false },
      { what: "the browser grants it", grant: ["notifications"], asked: 0, allowed: true },
      { what: "the browser's site settings allow it later", grant: [], asked: 0, allowed: false, grantedLater: true },
    ];
    for (const c of cases) {
      const { browser, close } = await launch();
      try {
        if (c.grant) await browser.defaultBrowserContext().overridePermissions(origin, c.grant);
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(() => {
          // Counts the page's requests for the browser's permission, passing each on.
          const Real = window.Notification;
          window.notificationAsks = 0;
          if (!Real) return;
          const ask = Real.requestPermission.bind(Real);
          Real.requestPermission = (...args) => { ++window.notificationAsks; return ask(...args); };
        });
        // Without ads, so that closing the settings brings no full-screen ad.
        await openGame(browser, site.url, { seed: "6", now: START, ...(c.grantedLater ? { ads: "off" } : {}) }, page);
        await game.step(page, 90);
        if (!c.grantedLater) await game.tap(page, "Consent Button");
        await game.step(page, 90);
        expect(await game.tap(page, "Allow Button"), `${c.what}: the game's question is answered with ALLOW`);
        // The browser's answer comes between frames.
        for (let i = 0; i < 20; ++i) {
          await game.step(page, 3);
          await new Promise((r) => setTimeout(r, 20));
        }
        expectEqual(await page.evaluate(() => window.notificationAsks), c.asked, `${c.what}: the browser asked`);
        const browsersAnswer = await page.evaluate(() => Notification.permission);
        expect((browsersAnswer === "granted") === c.allowed, `${c.what}: the browser's answer (${browsersAnswer})`);
        expect(await game.tap(page, "SettingButton"), `${c.what}: the settings open`);
        await game.step(page, 2);
        expectEqual(!!findActive(await game.scene(page), "Notifications"), !c.allowed,
                    `${c.what}: NOTIFICATIONS in the settings`);
        if (c.grantedLater) {
          // Read anew, without a reload: the settings opened again have no NOTIFICATIONS.
          expect(await game.tap(page, "Close"), `${c.what}: the settings close`);
          await game.step(page, 60);
          await browser.defaultBrowserContext().overridePermissions(origin, ["notifications"]);
          expect(await game.tap(page, "SettingButton"), `${c.what}: the settings open again`);
          await game.step(page, 2);
          expect(!findActive(await game.scene(page), "Notifications"), `${c.what}: no NOTIFICATIONS once allowed`);
        } else if (!c.allowed) {
          expect(await game.tap(page, "Notifications"), `${c.what}: NOTIFICATIONS can be tapped`);
          await game.step(page, 2);
          expect(!!findActive(await game.scene(page), "Notification Permission"), `${c.what}: the game asks again`);
        }
      } finally {
        await close();
      }
    }
  },

  // A first visit brings each file down once, the service worker's offline copy included, from
  // a host that sends the files as they are and from one that sends them gzip-packed; its
  // loading bar counts up to 100 % once, as the last byte arrives, either way.
  async "first-visit"({ site }) {
    const files = [];
    const walk = (dir) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, entry.name);
        if (entry.isDirectory()) walk(p);
        else files.push(fs.readFileSync(p));
      }
    };
    walk(site.root);
    const plainBytes = files.reduce((sum, f) => sum + f.length, 0);
    const packedBytes = files.reduce((sum, f) => sum + zlib.gzipSync(f, { level: 9 }).length, 0);
    for (const [host, gzip, siteBytes] of [["plain", false, plainBytes], ["gzip", true, packedBytes]]) {
      const served = await serve(site.root, { gzip });
      const { browser, close } = await launch();
      try {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(() => {
          // Every value the loading bar is given, in order.
          window.barValues = [];
          new MutationObserver((records) => {
            for (const r of records) if (r.target.id === "progress") window.barValues.push(Number(r.target.getAttribute("aria-valuenow")));
          }).observe(document, { subtree: true, attributes: true, attributeFilter: ["aria-valuenow"] });
        });
        await openGame(browser, served.url, { seed: "4", now: START, ads: "off", notifications: "denied" }, page);
        await game.step(page, 30);
        await untilOfflineCopy(page);
        const sent = served.bytesSent();
        expect(sent <= 1.1 * siteBytes,
               `${host} host: a first visit transferred ${sent} bytes, more than 1.1 × the site's ${siteBytes}`);
        const kept = await page.evaluate(async () => {
          const names = (await caches.keys()).filter((n) => n.startsWith("vortalux-site-"));
          return names.length === 1 ? (await (await caches.open(names[0])).keys()).length : -names.length;
        });
        const listed = fs.readFileSync(path.join(site.root, "sw.js"), "utf8").match(/const FILES = \[(.*)\];/)[1].split(",").length;
        expectEqual(kept, listed, `${host} host: the offline copy holds every file of the build`);
        const bar = await page.evaluate(() => window.barValues);
        expect(bar.length > 1 && bar.every((v, i) => i === 0 || v >= bar[i - 1]), `${host} host: the bar only rises (${bar})`);
        expectEqual(bar.filter((v) => v === 100).length, 1, `${host} host: the bar reads 100 % once, at the end`);
        expectEqual(bar[bar.length - 1], 100, `${host} host: the bar's last value`);
      } finally {
        await close();
        await served.stop();
      }
    }
  },

  // A session of spins, a gift popup and the reminders' question leaves the console quiet: the
  // game's lines at their own level (a warning only for a warning), no developer's trace, and
  // nothing of a spin's outcome, which a player reading the console would know before the reels
  // land.
  async "quiet-console"({ browser, site }) {
    const page = await browser.newPage();
    const lines = [];
    page.on("console", (m) => lines.push({ type: m.type(), text: m.text() }));
    await openGame(browser, site.url, { seed: "5", now: START }, page);
    const reports = await game.script(page, ["frames 90", "tap Consent Button", "frames 90", "tap Allow Button",
                                             "frames 30", "tap Spin Button", "wait 5", "tap Spin Button", "wait 5",
                                             "tap FreeCredit Button", "wait 1"].join("\n") + "\n");
    expectEqual(reports, [], "the session plays without a report");
    expect(lines.some((l) => l.text.startsWith("[vortalux] ")), `the game's lines reach the console (${lines.length} lines)`);
    for (const { type, text } of lines) {
      const warning = /^\[vortalux\] (warning|error): /.test(text);
      if (type === "warn" || type === "error") {
        // The browser's own notes (a deprecated interface it was handed) are not the game's.
        if (text.startsWith("[vortalux]")) expect(warning, `a ${type} that is no warning: ${text}`);
      } else {
        expect(!warning, `a warning logged as ${type}: ${text}`);
      }
      expect(!/spin \d+ (drawn|settled)|\bwin \d|MouseOver|FreeCredit Button/.test(text), `a line of the developer's trace: ${text}`);
    }
  },

  // The settings' NOTIFICATIONS reaches the page's own device, also after the pay table has
  // been opened and closed: with reminders refused, the device asks the game's question again.
  async "notification-settings"({ browser, site }) {
    const page = await openGame(browser, site.url, { seed: "6", now: START, notifications: "denied" });
    await consent(page);
    const shown = async (name) => !!findActive(await game.scene(page), name);
    expect(await game.tap(page, "Paytable Area"), "the pay table opens");
    await game.step(page, 2);
    expect(await shown("Paytable Panel"), "the pay table is on screen");
    expect(await game.tap(page, "Paytable Close"), "the pay table closes");
    await game.step(page, 2);
    expect(await game.tap(page, "SettingButton"), "the settings open");
    await game.step(page, 2);
    expect(!(await shown("Notification Permission")), "no question before the button");
    expect(await game.tap(page, "Notifications"), "the settings show NOTIFICATIONS");
    await game.step(page, 2);
    expect(await shown("Notification Permission"), "the device asks about reminders again");
  },
};

async function main() {
  const args = process.argv.slice(2);
  const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
  const siteDir = option("--site"), name = option("--case"), native = option("--native");
  if (!siteDir || !cases[name]) {
    console.error(`usage: browser_test.mjs --site DIR --case {${Object.keys(cases).join("|")}} [--native PROGRAM]`);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(siteDir, "index.html"))) {
    console.error(`no site in ${siteDir} (scripts/web build makes it)`);
    process.exit(1);
  }
  const site = await serve(siteDir);
  const { browser, close } = await launch();
  const timer = setTimeout(() => { console.error(`${name}: timed out`); process.exit(1); }, 240000);
  try {
    await cases[name]({ browser, site, native });
  } catch (e) {
    failures.push(`${name}: ${e.stack || e}`);
  } finally {
    clearTimeout(timer);
    await close();
    await site.stop().catch(() => {});
  }
  for (const f of failures) console.error(`FAILED: ${f}`);
  console.log(failures.length ? `${name}: ${failures.length} failed` : `${name}: ok`);
  process.exit(failures.length ? 1 : 0);
}

main();
