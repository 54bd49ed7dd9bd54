// Plays the browser build in headless Chromium as a phone would: a 915x412 landscape screen at
// device scale 2.6 with touch, and nothing but touches for input. Presses Play, walks into the
// tutorial's zone, opens the computer and accepts the order; reloads the page and checks that
// the order is still accepted and the cash unchanged; writes screenshots and the measured times
// beside the page. Ends with "N passed, N failed". (The frame-time benchmark is bench.mjs.)
//
//   node test.mjs PAGE_DIR
//
// The game is read through the page's probe (the state dump of the scenario language and where
// its controls are on screen); it is driven only by touch events.
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {serve} from "./serve.mjs";

const pageDir = path.resolve(process.argv[2] || "build/web");
const profile = path.join(pageDir, "test-profile");
const phone = {width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
               isLandscape: true};

let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The browser on a fresh profile: its IndexedDB starts empty and survives the reload.
fs.rmSync(profile, {recursive: true, force: true});
const server = await serve(pageDir, "127.0.0.1", 0, {checks: true});
const address = `http://127.0.0.1:${server.address().port}/index.html`;
const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
              "--ignore-gpu-blocklist", "--autoplay-policy=no-user-gesture-required"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                        headless: "new", userDataDir: profile, args});
const page = await browser.newPage();
await page.setViewport(phone);
const consoleLines = [];
page.on("console", (m) => consoleLines.push(m.text()));
page.on("pageerror", (e) => consoleLines.push("page error: " + e.message));
const cdp = await page.createCDPSession();

async function probe() {
  return page.evaluate(() => {
    if (!window.Module || !Module.twProbe) return null;
    const p = Module._tw_web_probe(Module.twProbe);
    const text = UTF8ToString(p);
    Module._free(p);
    return JSON.parse(text);
  });
}

async function until(what, predicate, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const p = await probe();
    if (p && predicate(p)) return p;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Engine screen pixels (origin lower left) to the page's CSS pixels (origin upper left).
async function toPage(p, x, y) {
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
  return {x: box.left + (x / p.screen.w) * box.width,
          y: box.top + ((p.screen.h - y) / p.screen.h) * box.height};
}
const centre = (r) => [r.x + r.w / 2, r.y + r.h / 2];

// Touches through the DevTools protocol: every event lists all fingers still down, so several
// fingers can be on the screen at once.
const fingers = new Map();
async function sendTouches(type) {
  const touchPoints = [...fingers].map(([id, at]) => ({x: at.x, y: at.y, id, radiusX: 6,
                                                       radiusY: 6, force: 1}));
  await cdp.send("Input.dispatchTouchEvent", {type, touchPoints});
}
async function down(id, at) {
  fingers.set(id, at);
  await sendTouches("touchStart");
}
async function move(id, at) {
  fingers.set(id, at);
  await sendTouches("touchMove");
}
async function up(id) {
  fingers.delete(id);
  await sendTouches("touchEnd");
}
async function tapAt(at) {
  await down(1, at);
  await sleep(80);
  await up(1);
  await sleep(250);
}

function findButton(p, test) {
  return p.buttons.find(test);
}
async function tapButton(p, what, test) {
  const button = findButton(p, test);
  if (!button) throw new Error(`no button on screen for ${what}`);
  await tapAt(await toPage(p, ...centre(button.rect)));
}

// An interstitial or consent form on top takes every touch: close it as a player would.
async function clearAds(seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const p = await probe();
    if (!p.ads.modal) return p;
    if (p.ads.consentAnswer) {
      await tapAt(await toPage(p, ...centre(p.ads.consentAnswer)));
    } else {
      const top = p.ads.overlays[p.ads.overlays.length - 1];
      if (top && top.canClose) await tapAt(await toPage(p, ...centre(top.close)));
    }
    if (Date.now() > end) throw new Error("an ad stayed on the screen");
    await sleep(300);
  }
}

const flat = (v) => Math.hypot(v.x, v.z);
// Angle (radians) on the floor from the forward direction to the target; positive means the
// target is to the right, which a swipe to the right turns towards.
function turnTo(forward, from, to) {
  const dx = to.x - from.x;
  const dz = to.z - from.z;
  const cross = forward.z * dx - forward.x * dz;
  const dot = forward.x * dx + forward.z * dz;
  return Math.atan2(cross, dot);
}

// One swipe on the look pad, dx and dy in CSS pixels.
async function swipe(p, dx, dy) {
  const pad = p.lookPads[0];
  const start = await toPage(p, ...centre(pad));
  await down(2, start);
  const steps = 6;
  for (let i = 1; i <= steps; i++) {
    await move(2, {x: start.x + (dx * i) / steps, y: start.y + (dy * i) / steps});
    await sleep(16);
  }
  await up(2);
  await sleep(60);
}

// Turns the view until it points at `target` (yaw only, or yaw and pitch), one axis per swipe,
// learning for each axis how far a pixel of swipe turns it.
async function face(target, {pitch = false, tolerance = 0.08, tries = 40} = {}) {
  const perPixel = {yaw: 0.008, pitch: 0.008};  // radians per CSS pixel, corrected as it goes
  const errors = (p) => {
    const yaw = turnTo(p.player.view, p.player.eye, target);
    if (!pitch) return {yaw, pitch: 0};
    const d = {x: target.x - p.player.eye.x, y: target.y - p.player.eye.y,
               z: target.z - p.player.eye.z};
    return {yaw, pitch: Math.atan2(d.y, flat(d)) - Math.atan2(p.player.view.y, flat(p.player.view))};
  };
  for (let i = 0; i < tries; i++) {
    const p = await probe();
    const e = errors(p);
    if (Math.abs(e.yaw) < tolerance && Math.abs(e.pitch) < tolerance) return p;
    // The larger error first; a little short of the whole way, so it never swings past.
    const axis = Math.abs(e.yaw) >= Math.abs(e.pitch) ? "yaw" : "pitch";
    const pixels = Math.max(-120, Math.min(120, (0.8 * e[axis]) / perPixel[axis]));
    await swipe(p, axis === "yaw" ? pixels : 0, axis === "pitch" ? -pixels : 0);
    const turned = Math.abs(e[axis] - errors(await probe())[axis]);
    if (Math.abs(pixels) >= 5 && turned > 1e-3)
      perPixel[axis] = Math.min(0.05, Math.max(0.001, turned / Math.abs(pixels)));
  }
  throw new Error("the view would not turn to the target");
}

// Walks as a player does on a phone: turn towards the target with the look pad, then hold the
// joystick forward (gently when close) until arrived or until the target stops getting nearer,
// let go and look again. The walk ends when `arrived` says so.
async function walkTo(target, arrived, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  const distance = (s) => Math.hypot(target.x - s.player.eye.x, target.z - s.player.eye.z);
  for (;;) {
    let p = await probe();
    if (arrived(p)) return p;
    if (Date.now() > end) throw new Error("did not arrive");
    p = await face(target);
    const stick = p.joysticks[0];
    const [cx, cy] = centre(stick);
    const base = await toPage(p, cx, cy);
    const share = distance(p) > 4 ? 0.45 : 0.2;  // of the joystick's size: 0.5 is full speed
    const reach = await toPage(p, cx, cy + stick.h * share);
    await down(3, base);
    await move(3, {x: base.x, y: (base.y + reach.y) / 2});
    await move(3, reach);
    let nearest = distance(p);
    const started = Date.now();
    try {
      for (;;) {
        await sleep(40);
        p = await probe();
        if (arrived(p)) return p;
        const d = distance(p);
        if (d > nearest + 0.05 || Date.now() - started > 2500) break;
        nearest = Math.min(nearest, d);
        // Keep the finger alive: a touch that does not move still holds the joystick.
        await move(3, {x: reach.x + (fingers.get(3).x === reach.x ? 0.5 : 0), y: reach.y});
      }
    } finally {
      await up(3);
    }
    await sleep(150);
  }
}

async function shot(name) {
  const file = path.join(pageDir, name);
  await page.screenshot({path: file});
  console.log(`screenshot ${file}`);
}

const results = {};

// The web request's checks, in a page of their own.
try {
  const checksPage = await browser.newPage();
  const done = new Promise((resolve) => checksPage.on("console", (m) => {
    const line = m.text();
    const c = /^CHECK (PASS|FAIL) (.*)$/.exec(line);
    if (c) check("web request: " + c[2], c[1] === "PASS");
    if (/^CHECKS DONE/.test(line)) resolve(true);
  }));
  await checksPage.goto(address.replace("index.html", "checks.html"));
  if (!(await Promise.race([done, sleep(30000).then(() => false)])))
    check("the web request checks end", false, "no end within 30 s");
  await checksPage.close();
} catch (e) {
  check("the web request checks run", false, e.message);
}

try {
  // 1. The page loads and draws.
  const t0 = Date.now();
  await page.goto(address, {waitUntil: "load"});
  await page.waitForFunction(() => window.Module && Module.firstFrameTime > 0, {timeout: 60000});
  results.firstFrameMs = await page.evaluate(() => Module.firstFrameTime);
  check("the page draws its first frame", results.firstFrameMs > 0,
        `${results.firstFrameMs.toFixed(0)} ms after navigation (${Date.now() - t0} ms wall)`);
  check("WebGL 2 draws the game", await page.evaluate(() => {
    const gl = Module.canvas.getContext("webgl2");
    return !!gl;
  }));

  // 2. The menu: Play.
  let p = await until("the menu", (s) => s.state.scene === 0 &&
                      s.buttons.some((b) => b.handler === "OnPressPlay"), 30);
  // Before any touch: the page tells the game it runs on a touch screen.
  check("a phone's page expects the touch controls", p.state.controls === "touch",
        p.state.controls);
  p = await clearAds();
  const cashAtStart = p.state.cash;
  await shot("web-menu.png");
  await tapButton(p, "Play", (b) => b.handler === "OnPressPlay");
  check("the first touch takes the phone's page to full screen",
        await page.evaluate(() => !!document.fullscreenElement));
  await clearAds();
  p = await until("the workshop", (s) => s.state.scene === 1 && s.joysticks.length > 0 &&
                  s.lookPads.length > 0 && s.player, 60);
  check("Play opens the workshop", p.state.scene === 1);
  await sleep(1500);  // the loading screen stays for the tank manager's first second
  p = await clearAds();
  const tutorialAtStart = p.state.tutorial;
  check("the tutorial starts at its first step", tutorialAtStart === "0", `step ${tutorialAtStart}`);

  // 3. Walk into the tutorial zone.
  const zone = p.places["Tutorial Zone"];
  p = await walkTo(zone.centre, (s) => s.state.tutorial !== tutorialAtStart);
  check("walking into the tutorial zone advances the tutorial", p.state.tutorial !== tutorialAtStart,
        `step ${p.state.tutorial}`);

  // 4. The computer: walk up to it, look at it, interact, open the mailbox, accept the order.
  const computer = p.places["Computer"];
  p = await walkTo(computer.centre, (s) => {
    const d = {x: computer.centre.x - s.player.eye.x, z: computer.centre.z - s.player.eye.z};
    return Math.hypot(d.x, d.z) < 2.0;
  });
  p = await face(computer.centre, {pitch: true});
  p = await until("the computer under the view", (s) => s.hovered === "Computer" &&
                  s.buttons.some((b) => b.handler === "OnInteractBtnPressed"), 10);
  await tapButton(p, "interact", (b) => b.handler === "OnInteractBtnPressed");
  p = await until("the computer's screen", (s) => s.state.panels.pc === true, 10);
  check("the computer opens", p.state.panels.pc === true);
  await tapButton(p, "mailbox", (b) => b.handler === "OnPressMailBoxIcon");
  p = await until("the mail", (s) => s.state.mail !== "none" && s.buttons.some(isAccept), 60);
  await shot("web-mail.png");
  await tapButton(p, "accept", isAccept);
  p = await clearAds();
  p = await until("the order's tank", (s) => s.state.tanks.some((t) => t.inProcessing), 20);
  const accepted = p.state.tanks.findIndex((t) => t.inProcessing);
  check("accepting the order brings its tank in", accepted >= 0, `tank ${accepted}`);
  const cashAccepted = p.state.cash;
  check("accepting costs nothing", cashAccepted === cashAtStart, `${cashAtStart} -> ${cashAccepted}`);
  await shot("web-accepted.png");

  // 5. Another tab in front hides the page: the game goes to the background (pauses and saves,
  // and the saves reach IndexedDB); back in front it goes on.
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(500);
  p = await probe();
  check("a hidden page pauses the game", p.paused === true,
        await page.evaluate(() => document.visibilityState));
  await page.waitForFunction(() => Module.twStorage && !Module.twStorage.busy &&
                             Module.twStorage.syncs > 0, {timeout: 10000}).catch(() => {});
  const stored = await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/data");
    open.onerror = () => resolve([]);
    open.onsuccess = () => {
      const keys = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
      keys.onsuccess = () => resolve(keys.result.map(String));
      keys.onerror = () => resolve([]);
    };
  }));
  check("the saves are in the browser's IndexedDB",
        ["/data/Player.meta", "/data/settings.json"].every((f) => stored.includes(f)),
        stored.join(" "));
  await page.bringToFront();
  await other.close();
  await sleep(500);
  p = await probe();
  check("the page in front again resumes the game", p.paused === false);

  // 6. Reload: the order is still accepted, the cash unchanged.
  await page.reload({waitUntil: "load"});
  await page.waitForFunction(() => window.Module && Module.firstFrameTime > 0, {timeout: 60000});
  p = await until("the menu after the reload", (s) => s.state.scene === 0 &&
                  s.buttons.some((b) => b.handler === "OnPressPlay"), 30);
  check("the cash survives the reload", p.state.cash === cashAccepted, p.state.cash);
  p = await clearAds();
  await tapButton(p, "Play", (b) => b.handler === "OnPressPlay");
  await clearAds();
  p = await until("the workshop after the reload", (s) => s.state.scene === 1 &&
                  s.state.tanks.length > 0 && s.player, 60);
  // The tank manager brings the order's tank back over its first frames and second.
  p = await until("the order's tank back in the workshop",
                  (s) => s.state.tanks[accepted] && s.state.tanks[accepted].inProcessing, 20)
    .catch(() => probe());
  check("the accepted order survives the reload",
        p.state.tanks[accepted] && p.state.tanks[accepted].inProcessing,
        JSON.stringify(p.state.tanks.map((t) => t.inProcessing)));
  check("the tutorial step survives the reload", p.state.tutorial !== tutorialAtStart,
        `step ${p.state.tutorial}`);
  await shot("web-after-reload.png");
} catch (e) {
  check("the play-through runs to its end", false, e.message);
  await shot("web-failure.png").catch(() => {});
  const last = await probe().catch(() => null);
  if (last) console.log("last seen:", JSON.stringify({player: last.player, places: last.places,
                                                      hovered: last.hovered}));
  console.log(consoleLines.slice(-40).join("\n"));
}

function isAccept(b) {
  return /accept/i.test(b.handler) || /accept/i.test(b.label) || /accept/i.test(b.name);
}

fs.writeFileSync(path.join(pageDir, "web-test-results.json"), JSON.stringify(results, null, 2));
await browser.close();
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
