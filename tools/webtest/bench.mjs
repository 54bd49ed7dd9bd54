// Times the benchmark scene (the workshop with the sander spraying a part) in the page, as a
// phone's browser shows it (915x412 landscape at device scale 2.6, software WebGL), and in the
// desktop window at the very size the page draws, one after the other in rounds, so that both
// front ends see the same machine under the same load. Also measures the first frame of a plain
// page load. Prints each round and the median ratio of the page's frame to the desktop's.
//
//   node bench.mjs PAGE_DIR [--desktop PROGRAM] [--rounds N] [--frames N] [--screenshots DIR]
//                        [--pixels N]
//
// Writes the figures to PAGE_DIR/web-bench-results.json. Exits 1 when something could not be
// measured (a missing target is reported, not an error). Both are software renderers that use
// every core, so a busy machine moves the ratio: each round says the load average it ran at, and
// rounds take turns at which front end goes first, so a load that rises or falls through a
// round weighs on both alike. With --screenshots, first writes the
// scene's picture after --frames frames from each front end (DIR/page.png, DIR/desktop.png, at
// the page's drawing size): the scene runs on fixed steps, so two builds' pictures can be compared
// pixel by pixel to show that a faster renderer still draws the same.
import {spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {serve} from "./serve.mjs";

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const pageDir = path.resolve(argv[0] || "build/web");
const desktop = option("--desktop", "");
const rounds = Math.max(1, Number(option("--rounds", "3")));
const frames = Math.max(10, Number(option("--frames", "200")));
const shots = option("--screenshots", "");
// The page's drawing budget in pixels (index.html's own when not given): a small one shows what
// a frame costs apart from its pixels.
const pixels = option("--pixels", "");
const scene = "tests/app/window/workshop_spray.scn";  // packed as /bench/workshop_spray.scn
const phone = {width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true,
               isLandscape: true};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return n === 0 ? NaN : n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

// What --bench-frames prints, from either front end.
function parseBench(lines) {
  const find = (re) => lines.map((l) => re.exec(l)).find(Boolean);
  const head = find(/^Bench: (\d+) frames at (\d+)x(\d+) on (.*)$/);
  const frame = find(/^Frame time: median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms/);
  const step = find(/^Engine step CPU time: median ([0-9.]+) ms/);
  const draws = find(/^Draw calls in the last frame: (\d+)/);
  if (!head || !frame || !draws) return null;
  return {frames: Number(head[1]), width: Number(head[2]), height: Number(head[3]),
          renderer: head[4], medianMs: Number(frame[1]), p95Ms: Number(frame[2]),
          stepMs: step ? Number(step[1]) : NaN, drawCalls: Number(draws[1])};
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tw-bench-profile-"));
const server = await serve(pageDir, "127.0.0.1", 0);
const address = `http://127.0.0.1:${server.address().port}/index.html`;
const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
              "--ignore-gpu-blocklist", "--autoplay-policy=no-user-gesture-required"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                        headless: "new", userDataDir: profile, args});

// One page at a time: a second page would draw (or sit throttled) beside the one timed.
async function withPage(work) {
  const page = await browser.newPage();
  try {
    await page.setViewport(phone);
    return await work(page);
  } finally {
    await page.close();
  }
}

async function firstFrame() {
  return withPage(async (page) => {
    await page.goto(address, {waitUntil: "load"});
    await page.waitForFunction(() => window.Module && Module.firstFrameTime > 0, {timeout: 60000});
    return page.evaluate(() => Module.firstFrameTime);
  });
}

// The scene's last frame as the page drew it, read back from the page's own file system.
async function pageShot(file) {
  return withPage(async (page) => {
    const shot = "/tmp/bench/scene.png";
    const query = ["--scenario", "/bench/workshop_spray.scn", "--frames", String(frames),
                   "--screenshot", shot, "--data-dir", "/tmp/bench", "--quiet"]
                      .map((a) => "arg=" + encodeURIComponent(a));
    if (pixels) query.push("pixels=" + encodeURIComponent(pixels));
    await page.goto(address + "?" + query.join("&"));
    await page.waitForFunction((f) => window.Module && Module.FS && Module.FS.analyzePath(f).exists,
                               {timeout: 300000, polling: 200}, shot);
    const bytes = await page.evaluate((f) => Array.from(Module.FS.readFile(f)), shot);
    fs.writeFileSync(file, Buffer.from(bytes));
    return page.evaluate(() => ({width: Module.canvas.width, height: Module.canvas.height}));
  });
}

async function pageRun() {
  return withPage(async (page) => {
    const lines = [];
    const done = new Promise((resolve) => page.on("console", (m) => {
      lines.push(m.text());
      if (/^Draw calls/.test(m.text())) resolve(true);
    }));
    const query = ["--scenario", "/bench/workshop_spray.scn", "--bench-frames", String(frames),
                   "--data-dir", "/tmp/bench", "--quiet"].map((a) => "arg=" + encodeURIComponent(a));
    if (pixels) query.push("pixels=" + encodeURIComponent(pixels));
    await page.goto(address + "?" + query.join("&"));
    if (!(await Promise.race([done, sleep(300000).then(() => false)])))
      throw new Error("the page printed no frame times within 5 minutes");
    const result = parseBench(lines);
    if (!result) throw new Error("the page's frame times cannot be read: " + lines.slice(-5).join(" | "));
    // WebGL names itself "WebKit WebGL"; the unmasked name says which rasteriser drew.
    result.renderer = await page.evaluate(() => {
      const gl = Module.canvas.getContext("webgl2");
      const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : null;
    }) || result.renderer;
    return result;
  });
}

// `shot`: a file for the last frame's picture instead of timing the frames.
function desktopRun(width, height, shot = "") {
  return new Promise((resolve, reject) => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), "tw-bench-data-"));
    if (shot) fs.rmSync(shot, {force: true});  // an older picture must not pass for this run's
    const run = shot ? ["--frames", String(frames), "--screenshot", shot]
                     : ["--bench-frames", String(frames)];
    const child = spawn("xvfb-run", ["-a", "-s", `-screen 0 ${width}x${height}x24`, desktop,
                                     "--scenario", scene, ...run,
                                     "--window-size", `${width}x${height}`, "--quiet",
                                     "--data-dir", data], {stdio: ["ignore", "pipe", "pipe"]});
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("error", reject);
    child.on("close", (code) => {
      fs.rmSync(data, {recursive: true, force: true});
      const result = shot ? (fs.existsSync(shot) ? {} : null) : parseBench(out.split("\n"));
      if (code !== 0 || !result)
        reject(new Error(`the desktop window's run failed (status ${code}): ${err.trim().slice(-300)}`));
      else resolve(result);
    });
  });
}

const results = {phone, frames, rounds: []};
let status = 0;
try {
  results.firstFrameMs = await firstFrame();
  console.log(`web bench: first frame ${results.firstFrameMs.toFixed(0)} ms after navigation ` +
              "(target 3000 ms)");
  if (shots) {
    fs.mkdirSync(shots, {recursive: true});
    const {width, height} = await pageShot(path.join(shots, "page.png"));
    let line = `web bench: the scene after ${frames} frames: ${path.join(shots, "page.png")}`;
    if (desktop) {
      await desktopRun(width, height, path.resolve(shots, "desktop.png"));
      line += ` and ${path.join(shots, "desktop.png")}`;
    }
    console.log(line + ` (${width}x${height})`);
  }
  // The drawing size comes from the page; the desktop window is timed at it.
  let size = null;
  for (let i = 1; i <= rounds; i++) {
    const round = {load: os.loadavg()[0]};
    if (desktop && size && i % 2 === 0) {
      round.desktop = await desktopRun(size.width, size.height);
      round.page = await pageRun();
    } else {
      round.page = await pageRun();
      if (desktop) round.desktop = await desktopRun(round.page.width, round.page.height);
    }
    round.load = (round.load + os.loadavg()[0]) / 2;
    const {width, height} = round.page;
    size = {width, height};
    let line = `web bench: round ${i} (load ${round.load.toFixed(1)}): page ` +
               `${round.page.medianMs.toFixed(1)} ms at ${width}x${height}`;
    if (desktop) {
      if (round.desktop.width !== width || round.desktop.height !== height)
        throw new Error(`the desktop window drew ${round.desktop.width}x${round.desktop.height}, ` +
                        `not the page's ${width}x${height}`);
      if (round.desktop.drawCalls !== round.page.drawCalls)
        throw new Error(`not the same scene: ${round.page.drawCalls} draw calls in the page, ` +
                        `${round.desktop.drawCalls} in the desktop window`);
      round.ratio = round.page.medianMs / round.desktop.medianMs;
      line += `, desktop window ${round.desktop.medianMs.toFixed(1)} ms, ratio ${round.ratio.toFixed(2)}`;
    }
    console.log(line);
    results.rounds.push(round);
  }
  const first = results.rounds[0];
  const loads = results.rounds.map((r) => r.load);
  results.loadRange = [Math.min(...loads), Math.max(...loads)];
  results.pageMedianMs = median(results.rounds.map((r) => r.page.medianMs));
  console.log(`web bench: page: ${first.page.renderer}, ${first.page.drawCalls} draw calls, ` +
              `median frame ${results.pageMedianMs.toFixed(1)} ms over ${rounds} rounds of ${frames}`);
  if (desktop) {
    results.desktopMedianMs = median(results.rounds.map((r) => r.desktop.medianMs));
    results.ratio = median(results.rounds.map((r) => r.ratio));
    console.log(`web bench: desktop window: ${first.desktop.renderer}, median frame ` +
                `${results.desktopMedianMs.toFixed(1)} ms at the same size`);
    console.log(`web bench: page / desktop window frame time: ${results.ratio.toFixed(2)} ` +
                "(median of the rounds' ratios; target at most 2) at load " +
                `${results.loadRange[0].toFixed(1)} to ${results.loadRange[1].toFixed(1)}`);
  } else {
    console.log("web bench: no desktop comparison (the desktop program and xvfb-run are needed)");
  }
} catch (e) {
  console.log(`web bench: FAILED: ${e.message}`);
  status = 1;
}
fs.writeFileSync(path.join(pageDir, "web-bench-results.json"), JSON.stringify(results, null, 2));
await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
process.exit(status);
