// How quickly the simulator's page follows the hand, in Debian's chromium (headless), measured in the page:
// from the pointer's event to the moment the page shows a picture drawn after the server applied it.
//   node bench/simulator-latency.mjs [--device iphone] [--taps 20] [--drags 3] [--posts 150]
// Taps are measured on a fresh session, and again after another program on the same device root has posted
// `--posts` notifications (as a `watch` or a script beside the simulator would): a long session's page.
// VL_APP names the program (default build/bin/velumine-prefs). Run by `scripts/bench.sh --simulator`.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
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
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

function quantile(values, q) {
  if (values.length === 0) return NaN;
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

// Records, in page time: pointer events, every event posted with the version its reply names, and every
// picture shown with its version. Installed before the page's own script runs.
function recorder() {
  const log = (window.__bench = { pointer: [], posts: [], shown: [], timings: [] });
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
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      for (const s of e.serverTiming || []) log.timings.push({ name: s.name, ms: s.duration });
  }).observe({ type: "resource", buffered: true });
  const watch = () => {
    const screen = document.getElementById("screen");
    if (!screen) return setTimeout(watch, 5);
    // A new picture when its frame changes (pages that name no frame: its version).
    let frame = null;
    new MutationObserver(() => {
      const f = screen.dataset.frame ?? screen.dataset.version;
      log.shown.push({ t: performance.now(), v: Number(screen.dataset.version), picture: f !== frame });
      // Pages that paint what the stream carries say what each picture cost the server.
      if (f !== frame && screen.dataset.drawMs !== undefined)
        log.timings.push({ name: "draw", ms: Number(screen.dataset.drawMs) },
                         { name: "encode", ms: Number(screen.dataset.encodeMs) });
      frame = f;
    }).observe(screen, { attributes: true, attributeFilter: ["data-version", "data-frame"] });
  };
  document.addEventListener("DOMContentLoaded", watch);
}

// The first picture shown at or after `t` whose version is at least `v`.
const shownAfter = (log, t, v) => log.shown.find((s) => s.t >= t && s.v >= v);

async function main() {
  const root = mkdtempSync(path.join(tmpdir(), "vl-bench-sim-"));
  const { child: server, address: url } = await launchSimulator(app, root, opts.device);
  const browser = await launchChromium();
  const loadBefore = load();
  try {
    const page = await browser.newPage();
    await page.addInitScript(recorder);
    await page.goto(url);
    const state = () => page.evaluate(async () =>
      (await fetch("/api/state", { headers: { "X-Session-Token": simulatorPage.token } })).json());
    const at = async (x, y) => {
      const box = await page.locator("#screen").boundingBox();
      const { width: w, height: h, border: b } =
        await page.evaluate(() => ({ ...simulatorPage.screen(), border: simulatorPage.geometry.border }));
      return { x: box.x + b + x * (box.width - 2 * b) / w, y: box.y + b + y * (box.height - 2 * b) / h };
    };
    const rowCentre = async (id, dx) => {
      const s = await state();
      const [x, y, w, h] = s.rows.find((r) => r.id === id).frame;
      return at(dx < 0 ? x + w + dx : x + w / 2, y + h / 2);
    };
    const openRow = async (id, pageName) => {
      const p = await rowCentre(id);
      await page.mouse.click(p.x, p.y);
      await page.waitForFunction((n) => document.querySelector("#page").textContent.includes(n), pageName);
      await page.waitForTimeout(1500);
    };
    const log = () => page.evaluate(() => window.__bench);
    const clear = () => page.evaluate(() => { const b = window.__bench; b.pointer = []; b.posts = []; b.shown = []; });

    await page.waitForFunction(() => document.querySelector("#page").textContent.length > 0);
    await page.waitForTimeout(1000);
    await openRow("lockOther", "LockOtherPrefs");

    // Taps on a switch, each after the page has settled.
    const sw = await rowCentre("LSLargeArtwork", -40);
    const taps = async () => {
      const latency = [], replies = [];
      for (let i = 0; i < Number(opts.taps); i++) {
        await clear();
        await page.mouse.click(sw.x, sw.y);
        await page.waitForTimeout(700);
        const l = await log();
        const up = l.pointer.find((p) => p.type === "pointerup");
        const post = l.posts.find((p) => p.type === "up");
        const shown = up && post && shownAfter(l, up.t, post.version);
        if (shown) latency.push(shown.t - up.t);
        if (up && post) replies.push(post.repliedAt - up.t);
      }
      return { latency, replies };
    };
    const fresh = await taps();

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
      await page.waitForTimeout(1500);
    }
    const noted = (await state()).notifications.length;
    // What a script or test polling the whole state waits for, as the browser fetches it.
    const fetches = await page.evaluate(async () => {
      const out = [];
      for (let i = 0; i < 5; i++) {
        const start = performance.now();
        const text = await (await fetch("/api/state", { headers: { "X-Session-Token": simulatorPage.token } })).text();
        out.push({ ms: performance.now() - start, bytes: text.length });
      }
      return out;
    });
    const stateBytes = fetches[0].bytes, stateMillis = quantile(fetches.map((x) => x.ms), 0.5);
    const long = posts > 0 ? await taps() : { latency: [], replies: [] };

    // Drags to and fro across the colour map, a pointer move every 16 ms for 2.4 s.
    await page.evaluate(() => window.__bench.timings.length = 0);
    await openRow("LSPrimaryColour", "DMVLColourPickerController");
    const dragLatency = [], rates = [], toFinal = [], toLast = [], moveRates = [], roundTrips = [], changeRates = [];
    for (let d = 0; d < Number(opts.drags); d++) {
      await clear();
      // The map: the lower part of the page, below the brightness slider.
      const [x0, y0, x1, y1] = mapArea[opts.device];
      const from = await at(x0, y0), to = await at(x1, y1);
      await page.mouse.move(from.x, (from.y + to.y) / 2);
      await page.mouse.down();
      // The hand moves at the display's rate (60 a second), as a browser reports a real pointer: the moves are
      // dispatched in the page, since driving the mouse from here is slower than that on a busy machine. The map
      // picks by cells of 16 points, and the hand crosses one or more between moves, so most moves change the picture.
      const last = await page.evaluate(({ from, to }) => new Promise((done) => {
        const screen = document.getElementById("screen"), start = performance.now();
        let point = from;
        const timer = setInterval(() => {
          const f = Math.min(1, (performance.now() - start) / 2400), wave = Math.sin(f * Math.PI * 16);
          point = { x: from.x + (to.x - from.x) * f, y: from.y + (to.y - from.y) * (0.5 + 0.5 * wave) };
          screen.dispatchEvent(new PointerEvent("pointermove", { clientX: point.x, clientY: point.y, bubbles: true,
                                                                 pointerId: 1, isPrimary: true, buttons: 1 }));
          if (f >= 1) { clearInterval(timer); done(point); }
        }, 16);
      }), { from, to });
      await page.mouse.move(last.x, last.y);
      await page.mouse.up();
      await page.waitForTimeout(2000);
      const l = await log();
      const down = l.pointer.find((p) => p.type === "pointerdown");
      const up = l.pointer.find((p) => p.type === "pointerup");
      const moves = l.pointer.filter((p) => p.type === "pointermove" && p.t > down.t && p.t < up.t);
      for (const m of moves) {
        const post = l.posts.find((p) => (p.type === "move" || p.type === "up") && p.sentAt >= m.t);
        const shown = post && shownAfter(l, m.t, post.version);
        if (shown) dragLatency.push(shown.t - m.t);
      }
      const sentMoves = l.posts.filter((p) => p.type === "move");
      // Moves after which the server had a new picture to show (its version moved on).
      changeRates.push(new Set(sentMoves.map((p) => p.version)).size / ((up.t - down.t) / 1000));
      moveRates.push(moves.length / ((up.t - down.t) / 1000), sentMoves.length / ((up.t - down.t) / 1000));
      roundTrips.push(...sentMoves.map((p) => p.repliedAt - p.sentAt));
      rates.push(l.shown.filter((s) => s.picture && s.t > down.t && s.t <= up.t).length / ((up.t - down.t) / 1000));
      const upPost = l.posts.find((p) => p.type === "up");
      const final = upPost && shownAfter(l, up.t, upPost.version);
      if (final) toFinal.push(final.t - up.t);
      const after = l.shown.filter((s) => s.picture && s.t > up.t);
      toLast.push(after.length ? after[after.length - 1].t - up.t : 0);
      await page.waitForTimeout(500);
    }
    const timings = (await log()).timings;
    const timing = (name) => quantile(timings.filter((t) => t.name === name).map((t) => t.ms), 0.5);

    const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : "n/a");
    const row = (what, value, goal, met) =>
      console.log(what.padEnd(64) + value.padStart(14) + "  " + goal.padEnd(10) + (met === undefined ? "" : met ? "yes" : "NO"));
    console.log(`simulator in chromium, ${opts.device}; load ${loadBefore} before, ${load()} after`);
    console.log("figure".padEnd(64) + "value".padStart(14) + "  goal");
    const tapRows = (what, { latency, replies }) => {
      const tm = quantile(latency, 0.5), tp = quantile(latency, 0.95);
      row(`tap to picture, median (${latency.length} taps${what})`, f(tm) + " ms", "<= 50 ms", tm <= 50);
      row("tap to picture, 95th percentile", f(tp) + " ms", "<= 120 ms", tp <= 120);
      row("tap: release to the server's answer, median", f(quantile(replies, 0.5)) + " ms", "reported");
    };
    tapRows("", fresh);
    if (posts > 0) {
      tapRows(`, ${noted} notifications logged`, long);
      row(`the whole state from /api/state (${(stateBytes / 1024).toFixed(0)} KB), median of 5`, f(stateMillis) + " ms",
          "reported");
    }
    row(`drag move to picture, median (${dragLatency.length} moves)`, f(quantile(dragLatency, 0.5)) + " ms", "reported");
    row("drag move to picture, 95th percentile", f(quantile(dragLatency, 0.95)) + " ms", "reported");
    const rate = quantile(rates, 0.5);
    row(`pictures a second during a drag, median (${rates.length})`, f(rate), ">= 30", rate >= 30);
    row("pointer moves a second in the page, moves posted a second", moveRates.map((r) => r.toFixed(0)).join(", "), "reported");
    row("changes the server drew a second during a drag", changeRates.map((r) => r.toFixed(0)).join(", "), "reported");
    row("a move's round trip, median", f(quantile(roundTrips, 0.5)) + " ms", "reported");
    const fin = Math.max(...toFinal);
    row("release to the final position's picture, worst", f(toFinal.length ? fin : NaN) + " ms", "<= 100 ms",
        toFinal.length === rates.length && fin <= 100);
    row("release to the last picture shown, worst", f(Math.max(...toLast)) + " ms", "reported");
    row("server: draw one frame, median", f(timing("draw")) + " ms", "reported");
    row("server: encode one frame, median", f(timing("encode")) + " ms", "reported");
  } finally {
    await browser.close();
    server.kill("SIGTERM");
    rmSync(root, { recursive: true, force: true });
  }
}

await main();
