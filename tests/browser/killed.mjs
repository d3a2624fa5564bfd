// The whole browser killed (its process group, SIGKILL) at moments after what the game showed
// as earned: a paid spin's reels landing, a gift counted up, a video's reward. The browser is
// started again on the same profile, and the game must hold every step it showed, and never a
// stake given back: what a phone does when the player swipes the browser away, or the system
// takes its memory back.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, openGame, game, findActive } from "./site.mjs";

const DAY0 = Date.parse("2026-12-23T09:00:00Z");
const iso = (ms) => new Date(ms).toISOString().replace(/\.\d+Z$/, "Z");

// A small seeded generator, so that a failing run can be played again.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const number = (text) => (text === undefined ? undefined : Number(text));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The spin record the game stores at the tap: number|s0|s1|s2|win|scatter|cost|freeLeft|freeTotal|freeWin.
function unfinished(store) {
  if (!store.UnfinishedSpin) return null;
  const f = store.UnfinishedSpin.split("|").map(Number);
  return { number: f[0], win: f[4], scatter: f[5], cost: f[6] };
}

// Free games the last visit won are played to the end of their series (in the test's frames,
// no kill among them): the step then starts from the bare machine.
async function playFreeGames(page) {
  for (let i = 0; i < 400; ++i) {
    const store = await game.store(page);
    const scene = await game.scene(page);
    const button = ["Start Button", "Close Button"].find((name) => findActive(scene, name));
    if (number(store.FreeTotal || 0) === 0 && !button) return;
    if (button) await game.tap(page, button);
    await game.step(page, 30);
  }
}

// Kills the browser's whole process group at once, as the system does.
async function kill(browser) {
  const child = browser.process();
  const exited = new Promise((resolve) => child.once("exit", resolve));
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch (e) {
    child.kill("SIGKILL");
  }
  await Promise.race([exited, sleep(10000)]);
}

// What each kind of step does in the page, in the game's real time (its animation frames):
// start() before the kill's moment, shown() right before the kill (the game paused), and the
// credits the step adds once it is kept.
const steps = {
  // A paid spin: shown once it is settled in memory, which follows its reels' landing (and
  // they land only once the spin is stored).
  spin: {
    params: { ads: "off" },
    async start(page) {
      // A spin the start settled is counted up first: until then SPIN does nothing.
      for (let tries = 0; tries < 20; ++tries) {
        const store = await game.store(page);
        if (number(store.FreeTotal || 0) > 0) return null;  // free games: no stake to pay
        if (!(await game.tap(page, "Spin Button"))) {
          if (process.env.VORTALUX_BROWSER_LOG) console.log(`spin: ${JSON.stringify(await game.script(page, "tap Spin Button"))}`);
          return null;
        }
        await game.step(page, 1);
        const drawn = unfinished(await game.store(page));
        if (drawn) return { adds: drawn.win - drawn.cost, playCount: drawn.number };
        await game.step(page, 60);
      }
      return null;
    },
    async shown(page, started) {
      return number((await game.store(page)).PlayCount || 0) >= started.playCount;
    },
  },
  // The hourly gift collected in the free-credits popup: counted up once stored.
  gift: {
    params: { ads: "off" },
    async start(page) {
      if (!(await game.tap(page, "FreeCredit Button"))) return null;
      await game.step(page, 2);
      const scene = await game.scene(page);
      const button = findActive(scene, "HourlyButton");
      if (!button || button.interactable === false) return null;
      const shownBefore = popupCredit(scene);
      if (!(await game.tap(page, "HourlyButton"))) return null;
      return { adds: 150, shownBefore };
    },
    async shown(page, started) {
      return popupCredit(await game.scene(page)) !== started.shownBefore;
    },
  },
  // A rewarded video of the test ad network watched to its end: its reward is shown once stored.
  video: {
    params: { ads: "consent=not-required,length=1,delay=0.1" },
    async start(page) {
      if (!(await game.tap(page, "FreeCredit Button"))) return null;
      await game.step(page, 30);  // the popup's video loads
      if (!(await game.tap(page, "RewardAdsButton"))) return null;
      await game.step(page, 50);  // its second runs out, and so the reward comes, in real time
      return findActive(await game.scene(page), "AdFullScreen") ? { adds: 120 } : null;
    },
    async shown(page) {
      const alert = findActive(await game.scene(page), "AlertBG");
      const title = alert && findActive(alert, "Title");
      return !!title && title.text === "EARNED COINS";
    },
  },
};

// The credit the popup shows, as text.
function popupCredit(scene) {
  const view = findActive(scene, "FreeView");
  const popup = view && findActive(view, "CreditBG");
  const number = popup && findActive(popup, "CreditNumber");
  return number ? number.text : null;
}

// Visits on one profile, each killed at a random moment after its step; returns the failures.
export async function killedAfter(kind, site, kills, seed) {
  const step = steps[kind];
  const random = generator(seed);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vortalux-killed-"));
  const failures = [];
  let expected = null;  // what the next visit must find: {credit, exact}
  let done = 0, shownCount = 0;
  try {
    for (let visit = 0; done < kills && visit < kills * 3; ++visit) {
      const { browser } = await launch({ profile });
      let killedHere = false;
      try {
        // Each visit two hours on: its hourly gift is due.
        const params = { seed: String(seed + visit), now: iso(DAY0 + visit * 2 * 3600 * 1000),
                         notifications: "denied", ...step.params };
        const page = await openGame(browser, site.url, params);
        await game.step(page, 30);
        const credit = number((await game.store(page)).Credit || 1000);
        if (expected) {
          const ok = expected.exact ? credit === expected.exact : expected.either.includes(credit);
          if (!ok) failures.push(`${kind} ${visit}: the credit after the kill is ${credit}, expected ${expected.exact ?? expected.either.join(" or ")} (${expected.what})`);
        }
        await playFreeGames(page);
        const base = number((await game.store(page)).Credit || 1000);
        const started = await step.start(page);
        if (process.env.VORTALUX_BROWSER_LOG) console.log(`${kind} ${visit}: credit ${credit}, started ${JSON.stringify(started)}`);
        if (!started) {
          expected = { exact: base, what: "nothing done" };
          await page.evaluate(() => vortalux.pause());
          await kill(browser);
          killedHere = true;
          continue;
        }
        // A quarter of the kills before another frame runs, a quarter within the frames around
        // the step's commit, half anywhere in 5 s.
        const draw = random();
        const moment = draw < 0.25 ? -1 : Math.floor(draw < 0.5 ? random() * 40 : random() * 5000);
        if (moment >= 0) {
          await page.evaluate(() => vortalux.play());
          await sleep(moment);
          await page.evaluate(() => vortalux.pause());
        }
        const shown = await step.shown(page, started);
        await kill(browser);
        killedHere = true;
        ++done;
        shownCount += shown ? 1 : 0;
        expected = shown
          ? { exact: base + started.adds, what: `killed ${moment} ms after the ${kind}, which was shown` }
          : { either: [base, base + started.adds], what: `killed ${moment} ms after the ${kind}, not shown yet` };
      } finally {
        if (!killedHere) await kill(browser);
      }
    }
    // The last kill's step, checked by one more visit.
    const { browser, close } = await launch({ profile });
    try {
      const page = await openGame(browser, site.url, { seed: "1", now: iso(DAY0 + 500 * 3600 * 1000),
                                                       notifications: "denied", ...step.params });
      await game.step(page, 30);
      const credit = number((await game.store(page)).Credit || 1000);
      const ok = expected.exact ? credit === expected.exact : expected.either.includes(credit);
      if (!ok) failures.push(`${kind} last: the credit after the kill is ${credit} (${expected.what})`);
    } finally {
      await close();
    }
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (done < kills) failures.push(`${kind}: only ${done} of ${kills} kills after a step`);
  if (shownCount === 0 || shownCount === done) failures.push(`${kind}: ${shownCount} of ${done} kills came after the step was shown: the moments do not cover both`);
  console.log(`${kind}: ${done} kills, ${shownCount} after the step was shown, ${failures.length} lost`);
  return failures;
}
