// How quickly the simulator's page follows the hand, in Debian's chromium (headless), measured as the eye sees
// it: from the real mouse event (Playwright's page.mouse) to the first animation frame whose canvas pixels
// changed, besides the page's own figures (the moment it shows a picture drawn after the server's answer).
//   node bench/simulator-latency.mjs [--device iphone] [--taps 20] [--drags 3] [--posts 150]
// Taps are measured on a fresh session, and again after another program on the same device root has posted
// `--posts` notifications (as a `watch` or a script beside the simulator would): a long session's page.
// VL_APP names the program (default build/bin/velumine-prefs). Run by `scripts/bench.sh --simulator`.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

const here = import.meta.dirname;
// The browser tests' launcher, and the playwright-core installed beside it.
const { launchChromium, launchSimulator } = await import(path.resolve(here, "../tests/browser/launch.mjs"));
const { values: opts } = parseArgs({
  options: { device: { type: "string", default: "iphone" }, taps: { type: "string", default: "20" },
             drags: { type: "string", default: "3" }, posts: { type: "string", default: "150" } },
});
// Where a drag stays on the colour page's map, in points of the screen, by device.
const mapArea = { iphone: [40, 230, 280, 450], iphone6plus: [40, 260, 370, 560], ipad: [200, 250, 500, 450] };
const app = process.env.VL_APP || path.resolve(here, "../build/bin/velumine-prefs");
const load = () => loadavg().map((l) => l.toFixed(2)).join(" ");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function quantile(values, q) {
  if (values.length === 0) return NaN;
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

// Records, in page time: pointer events, every event posted with the version its reply names, every picture the
// page says it shows, and the eye: on every animation frame a hash of the canvas's pixels in the bands that can
// change (set per measurement, in canvas pixels, sampled every `step` pixels), with what the hashing cost.
// Installed before the page's own script runs.
function recorder() {
  const log = (window.__bench = { pointer: [], posts: [], shown: [], timings: [], frames: [], changes: [], cost: [],
                                  bands: [], previewBands: [], previewChanges: [], previewTimings: [] });
  for (const type of ["pointerdown", "pointermove", "pointerup"])
    document.addEventListener(type, (e) => log.pointer.push({ type, t: e.timeStamp }), true);
  const fetch0 = window.fetch;
  window.fetch = async (url, options) => {
    const sentAt = performance.now();
    const r = await fetch0(url, options);
    if (String(url).endsWith("/api/event") && r.ok) {
      const body = JSON.parse(options.body);
      const repliedAt = performance.now();
      r.clone().json().then((j) => log.posts.push({ type: body.type, sentAt, repliedAt, version: j.version }));
    }
    return r;
  };
  const watch = () => {
    const screen = document.getElementById("screen");
    if (!screen) return setTimeout(watch, 5);
    let frame = null;
    new MutationObserver(() => {
      const f = screen.dataset.frame ?? screen.dataset.version;
      log.shown.push({ t: performance.now(), v: Number(screen.dataset.version), picture: f !== frame });
      if (f !== frame && screen.dataset.drawMs !== undefined)
        log.timings.push({ name: "draw", ms: Number(screen.dataset.drawMs) },
                         { name: "encode", ms: Number(screen.dataset.encodeMs) });
      frame = f;
    }).observe(screen, { attributes: true, attributeFilter: ["data-version", "data-frame"] });
    const preview = document.getElementById("preview");
    new MutationObserver(() => {
      log.previewTimings.push({ name: "preview draw", ms: Number(preview.dataset.drawMs) },
                       { name: "preview encode", ms: Number(preview.dataset.encodeMs) },
                       { name: "preview pixels", ms: preview.width * preview.height });
    }).observe(preview, { attributes: true, attributeFilter: ["data-version"] });
    const hash = (canvas, bands) => {
      const context = canvas.getContext("2d");
      let h = 0x811c9dc5;
      for (const [x, y, w, height, step] of bands) {
        const d = new Uint32Array(context.getImageData(x, y, w, height).data.buffer);
        for (let r = 0; r < height; r += step)
          for (let c = 0; c < w; c += step) h = Math.imul(h ^ d[r * w + c], 16777619);
      }
      return h;
    };
    let last = null, lastPreview = null;
    const look = (t) => {
      const start = performance.now();
      if (log.bands.length && screen.width > 0) {
        const h = hash(screen, log.bands);
        log.frames.push(t);
        if (last !== null && h !== last) log.changes.push(t);
        last = h;
      } else {
        last = null;
      }
      // The preview beside the device, in bands of its own canvas.
      if (log.previewBands.length && preview && preview.width > 1) {
        const h = hash(preview, log.previewBands);
        if (lastPreview !== null && h !== lastPreview) log.previewChanges.push(t);
        lastPreview = h;
      } else {
        lastPreview = null;
      }
      if (log.bands.length || log.previewBands.length) log.cost.push(performance.now() - start);
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  };
  document.addEventListener("DOMContentLoaded", watch);
}

// The first picture shown at or after `t` whose version is at least `v` (the page's own figure).
const shownAfter = (log, t, v) => log.shown.find((s) => s.t >= t && s.v >= v);
// Runs of changed frames with gaps under 100 ms: one motion each; its frames a second.
function motionRates(changes) {
  const rates = [];
  let run = [];
  const close = () => {
    if (run.length >= 5) rates.push((run.length - 1) / ((run[run.length - 1] - run[0]) / 1000));
    run = [];
  };
  for (const t of changes) {
    if (run.length && t - run[run.length - 1] > 100) close();
    run.push(t);
  }
  close();
  return rates;
}

async function main() {
  const root = mkdtempSync(path.join(tmpdir(), "vl-bench-sim-"));
  const { child: server, address: url } = await launchSimulator(app, root, opts.device);
  const browser = await launchChromium();
  const loads = [];
  const noteLoad = (what) => loads.push(`${what} ${load()}`);
  noteLoad("start");
  try {
    const page = await browser.newPage();
    await page.addInitScript(recorder);
    await page.goto(url);
    const state = () => page.evaluate(async () =>
      (await fetch("/api/state", { headers: { "X-Session-Token": simulatorPage.token } })).json());
    const geometry = async () => {
      const box = await page.locator("#screen").boundingBox();
      const g = await page.evaluate(() => ({ ...simulatorPage.screen(), border: simulatorPage.geometry.border }));
      return { box, ...g };
    };
    const at = async (x, y) => {
      const { box, width: w, height: h, border: b } = await geometry();
      return { x: box.x + b + x * (box.width - 2 * b) / w, y: box.y + b + y * (box.height - 2 * b) / h };
    };
    const rowOf = async (id) => (await state()).rows.find((r) => r.id === id).frame;
    const rowCentre = async (id, dx) => {
      const [x, y, w, h] = await rowOf(id);
      return at(dx < 0 ? x + w + dx : x + w / 2, y + h / 2);
    };
    // Bands in points of the screen, hashed in canvas pixels.
    const watchBands = async (bands) => {
      const { scale } = await geometry();
      await page.evaluate((b) => { window.__bench.bands = b; },
                          bands.map(([x, y, w, h, step]) => [x * scale, y * scale, w * scale, h * scale, step || 1]
                            .map(Math.round)));
    };
    const settle = async () => {
      await page.waitForFunction(() => document.querySelector("#status")?.dataset.settled === "true");
      await sleep(150);
    };
    const openRow = async (id, pageName) => {
      const p = await rowCentre(id);
      await page.mouse.click(p.x, p.y);
      await page.waitForFunction((n) => document.querySelector("#page").textContent.includes(n), pageName);
      await sleep(800);
      await settle();
    };
    const log = () => page.evaluate(() => window.__bench);
    const clear = () => page.evaluate(() => {
      const b = window.__bench;
      for (const k of ["pointer", "posts", "shown", "frames", "changes", "cost", "previewChanges"]) b[k] = [];
    });

    await page.waitForFunction(() => document.querySelector("#page").textContent.length > 0);
    await sleep(1000);
    const { width: screenWidth, height: screenHeight } = await geometry();

    // A push and a pop, watched on a strip across the page (every column moves).
    const motion = { push: [], pop: [], rows: [], switch: [] };
    const contentTop = 64;
    await watchBands([[0, contentTop + 100, screenWidth, 4, 2]]);
    for (let i = 0; i < 3; i++) {
      await clear();
      await openRow("lockOther", "LockOtherPrefs");
      motion.push.push(...motionRates((await log()).changes));
      await clear();
      await page.click("#back");
      await page.waitForFunction(() => !document.querySelector("#page").textContent.includes("LockOther"));
      await sleep(800);
      await settle();
      motion.pop.push(...motionRates((await log()).changes));
    }
    noteLoad("after pushes");
    await openRow("lockOther", "LockOtherPrefs");

    // Taps on a switch, each after the page has settled; the eye watches the switch, and on the preview beside
    // the device a strip across the artwork, which the switch makes large or small.
    const [sx, sy, sw, sh] = await rowOf("LSLargeArtwork");
    const swPoint = await rowCentre("LSLargeArtwork", -40);
    const taps = async () => {
      await watchBands([[sx + sw - 70, sy + 4, 60, sh - 8, 1]]);
      await page.evaluate(([w, h]) => {
        const preview = document.getElementById("preview"), k = preview.width / w;
        window.__bench.previewBands = [[0, Math.round(160 * k), preview.width, Math.round(4 * k), 2],
                                       [Math.round(w / 2 - 150) * k, Math.round(200 * k), Math.round(12 * k),
                                        Math.round(Math.min(h - 220, 260) * k), 2]].map((b) => b.map(Math.round));
      }, [screenWidth, screenHeight]);
      const eye = [], own = [], replies = [], previewEye = [];
      for (let i = 0; i < Number(opts.taps); i++) {
        await clear();
        await page.mouse.click(swPoint.x, swPoint.y);
        await sleep(500);
        await settle();
        const l = await log();
        const up = l.pointer.find((p) => p.type === "pointerup");
        const post = l.posts.find((p) => p.type === "up");
        const shown = up && post && shownAfter(l, up.t, post.version);
        if (shown) own.push(shown.t - up.t);
        if (up && post) replies.push(post.repliedAt - up.t);
        const seen = up && l.changes.find((t) => t >= up.t);
        if (seen) eye.push(seen - up.t);
        const previewSeen = up && l.previewChanges.find((t) => t >= up.t);
        if (previewSeen) previewEye.push(previewSeen - up.t);
        motion.switch.push(...motionRates(l.changes));
      }
      await page.evaluate(() => { window.__bench.previewBands = []; });
      return { eye, own, replies, previewEye };
    };
    const fresh = await taps();
    noteLoad("after taps");

    // Rows sliding in and out: "Colours from artwork" on and off, watched on a strip down the rows' labels.
    const [, ry] = await rowOf("colourFromArtwork");
    const cfa = await rowCentre("colourFromArtwork", -40);
    await watchBands([[20, ry + 50, 3, screenHeight - ry - 50, 1]]);
    for (let i = 0; i < 4; i++) {
      await clear();
      await page.mouse.click(cfa.x, cfa.y);
      await sleep(900);
      await settle();
      motion.rows.push(...motionRates((await log()).changes));
    }

    // Another program flips another switch on the same root, each change posting a notification; the page's
    // log fills up (it keeps the newest 200).
    const posts = Number(opts.posts);
    if (posts > 0) {
      const script = path.join(root, "posts.vlscript");
      const steps = ["open LockOtherPrefs"];
      for (let i = 0; i < posts; i++) steps.push(`set LSRoundedArtwork ${i % 2 ? "off" : "on"}`);
      writeFileSync(script, steps.join("\n") + "\n");
      execFileSync(app, ["--root", root, "--device", opts.device, "run", script], { stdio: "ignore" });
      await page.waitForFunction((n) => document.querySelectorAll("#notifications li").length >= n,
                                 Math.min(posts, 200), { timeout: 60000 });
      await sleep(1500);
    }
    const noted = (await state()).notifications.length;
    const long = posts > 0 ? await taps() : null;
    noteLoad("after the long session's taps");

    // Drags to and fro across the colour map with the real mouse, a move every 16 ms for 2.4 s; the eye watches
    // the whole map, every other pixel.
    await page.evaluate(() => window.__bench.timings.length = 0);
    await openRow("LSPrimaryColour", "DMVLColourPickerController");
    const [x0, y0, x1, y1] = mapArea[opts.device];
    await watchBands([[x0 - 20, y0 - 20, x1 - x0 + 40, y1 - y0 + 40, 2]]);
    const drag = { pictures: [], ownPictures: [], lastAfter: [], ownFinal: [], moves: [] };
    for (let d = 0; d < Number(opts.drags); d++) {
      await clear();
      const from = await at(x0, y0), to = await at(x1, y1);
      await page.mouse.move(from.x, (from.y + to.y) / 2);
      await page.mouse.down();
      const start = Date.now();
      for (let k = 1; ; k++) {
        const f = Math.min(1, (Date.now() - start) / 2400), wave = Math.sin(f * Math.PI * 16);
        await page.mouse.move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * (0.5 + 0.5 * wave));
        if (f >= 1) break;
        const next = start + 16 * k - Date.now();
        if (next > 0) await sleep(next);
      }
      await page.mouse.up();
      await sleep(1500);
      const l = await log();
      const down = l.pointer.find((p) => p.type === "pointerdown");
      const up = l.pointer.find((p) => p.type === "pointerup");
      const seconds = (up.t - down.t) / 1000;
      drag.pictures.push(l.changes.filter((t) => t > down.t && t <= up.t).length / seconds);
      drag.ownPictures.push(l.shown.filter((s) => s.picture && s.t > down.t && s.t <= up.t).length / seconds);
      drag.moves.push(l.pointer.filter((p) => p.type === "pointermove" && p.t > down.t && p.t < up.t).length / seconds);
      const after = l.changes.filter((t) => t > up.t);
      drag.lastAfter.push(after.length ? after[after.length - 1] - up.t : 0);
      const upPost = l.posts.find((p) => p.type === "up");
      const final = upPost && shownAfter(l, up.t, upPost.version);
      if (final) drag.ownFinal.push(final.t - up.t);
      await sleep(300);
    }
    noteLoad("after drags");
    const all = await log();
    const timing = (name) => quantile(all.timings.concat(all.previewTimings).filter((t) => t.name === name).map((t) => t.ms), 0.5);
    const frameGaps = all.frames.slice(1).map((t, i) => t - all.frames[i]);

    const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : "n/a");
    const list = (vs) => vs.map((v) => v.toFixed(0)).join(", ");
    const row = (what, value, goal, met) =>
      console.log(what.padEnd(62) + value.padStart(16) + "  " + goal.padEnd(10) + (met === undefined ? "" : met ? "yes" : "NO"));
    console.log(`simulator in chromium, ${opts.device}; load averages (1, 5, 15 min): ${loads.join("; ")}`);
    console.log("figure".padEnd(62) + "value".padStart(16) + "  goal");
    const tapRows = (what, { eye, own, replies, previewEye }) => {
      const m = quantile(eye, 0.5), p = quantile(eye, 0.95);
      row(`tap to changed pixels, median (${eye.length} taps${what})`, f(m) + " ms", "<= 33 ms", m <= 33);
      row("tap to changed pixels, 95th percentile", f(p) + " ms", "<= 80 ms", p <= 80);
      const pm = quantile(previewEye, 0.5), pp = quantile(previewEye, 0.95);
      row(`  the preview beside it: tap to changed pixels, median (${previewEye.length})`, f(pm) + " ms", "<= 33 ms", pm <= 33);
      row("  the preview: 95th percentile", f(pp) + " ms", "<= 80 ms", pp <= 80);
      row("  the page's own: tap to picture shown, median / 95th", f(quantile(own, 0.5)) + " / " + f(quantile(own, 0.95)) + " ms", "reported");
      row("  release to the server's answer, median", f(quantile(replies, 0.5)) + " ms", "reported");
    };
    tapRows("", fresh);
    if (long) tapRows(`, ${noted} notifications logged`, long);
    const dp = quantile(drag.pictures, 0.5), last = Math.max(...drag.lastAfter);
    row(`drag, distinct pictures a second, median (${drag.pictures.length})`, f(dp), ">= 40", dp >= 40);
    row("  the page's own pictures a second; mouse moves a second", list(drag.ownPictures) + "; " + list(drag.moves), "reported");
    row("drag, release to the last changed pixels, worst", f(last) + " ms", "<= 60 ms", last <= 60);
    row("  the page's own: release to the final picture, worst", f(Math.max(...drag.ownFinal)) + " ms", "reported");
    for (const [name, rates] of Object.entries(motion)) {
      const r = quantile(rates, 0.5);
      row(`frames a second during a ${name === "rows" ? "row change" : name === "switch" ? "switch's slide" : name}, median (${rates.length})`,
          f(r) + " (" + f(Math.min(...rates)) + " least)", ">= 50", r >= 50);
    }
    row("the page's own animation frames: gap median / 95th", f(quantile(frameGaps, 0.5)) + " / " + f(quantile(frameGaps, 0.95)) + " ms", "reported");
    row("the eye's own cost a frame, median / 95th (drag band)", f(quantile(all.cost, 0.5)) + " / " + f(quantile(all.cost, 0.95)) + " ms", "reported");
    row("server: draw one frame, median", f(timing("draw")) + " ms", "reported");
    row("server: encode one frame, median", f(timing("encode")) + " ms", "reported");
    row("server: draw / encode one preview, median", f(timing("preview draw")) + " / " + f(timing("preview encode")) + " ms",
        "reported");
    row("  the preview's pixels, median", f(timing("preview pixels")), "reported");
  } finally {
    await browser.close();
    server.kill("SIGTERM");
    rmSync(root, { recursive: true, force: true });
  }
}

await main();
