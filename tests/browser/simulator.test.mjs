// Drives the simulator page in Debian's chromium, as a user would with a mouse and keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, launchSimulator } from "./launch.mjs";

const app = process.env.VL_APP || path.resolve(import.meta.dirname, "../../build/bin/velumine-prefs");
const shot = process.env.VL_SCREENSHOT;  // where to save a picture of the page, when asked
let server, browser, page, root, url;

const launch = (deviceRoot, device) => launchSimulator(app, deviceRoot, device);

async function startServer(device) {
  root = mkdtempSync(path.join(tmpdir(), "vl-sim-"));
  ({ child: server, address: url } = await launch(root, device));
}

before(async () => {
  await startServer("ipad");
  browser = await launchChromium();
  page = await browser.newPage();
  await page.goto(url);
});

after(async () => {
  await browser?.close();
  server?.kill("SIGTERM");
  if (root) rmSync(root, { recursive: true, force: true });
});

// The session's state as the page reads it.
async function state() {
  return page.evaluate(async () =>
    (await fetch("/api/state", { headers: { "X-Session-Token": simulatorPage.token } })).json());
}

// Every input the page took has been answered, no delayed work is left, and the
// picture shown is of the state read: a tap worked out from it lands on what is drawn.
async function settled() {
  const deadline = Date.now() + 5000;
  for (;;) {
    if (await page.evaluate(() => simulatorPage.inputsWaiting()) === 0) {
      const s = await state();
      const shown = await page.locator("#screen").getAttribute("data-version");
      if (!s.pending && Number(shown) >= s.version) return s;
    }
    assert.ok(Date.now() < deadline, "the page settles");
    await page.waitForTimeout(50);
  }
}

// A point on the device screen, in points, to a point on the browser page
// (the screen is shown smaller when the window is too short for it).
async function at(x, y) {
  const box = await page.locator("#screen").boundingBox();
  const { width: w, height: h, border: b } =
    await page.evaluate(() => ({ ...simulatorPage.screen(), border: simulatorPage.geometry.border }));
  return { x: box.x + b + x * (box.width - 2 * b) / w, y: box.y + b + y * (box.height - 2 * b) / h };
}

async function tap(x, y) {
  const p = await at(x, y);
  await page.mouse.click(p.x, p.y);
}

async function tapRow(id, dx) {
  const s = await state();
  const row = s.rows.find((r) => r.id === id);
  assert.ok(row && row.frame, "row " + id + " is shown on " + s.page);
  const [x, y, w, h] = row.frame;
  await tap(dx === undefined ? x + w / 2 : dx < 0 ? x + w + dx : x + dx, y + h / 2);
}

async function openedPage(name) {
  await page.waitForFunction((n) => document.querySelector("#page").textContent.includes(n), name);
  await settled();
}

// Polls the session's state until `ready` holds for it.
async function until(ready, what) {
  const deadline = Date.now() + 5000;
  for (;;) {
    const s = await state();
    if (ready(s)) return s;
    assert.ok(Date.now() < deadline, what);
    await page.waitForTimeout(50);
  }
}

async function home() {
  // A composer left by an earlier test goes by its drawn "Cancel", at the left of its bar.
  if ((await state()).presented) {
    await tap(40, 42);
    await until((s) => !s.presented, "the composer closes");
  }
  // Dialogs left by an earlier test go as Escape takes them (an alert's may bring its entry dialog back).
  for (let s = await settled(); s.dialog; s = await settled()) {
    const shown = JSON.stringify(s.dialog);
    await page.keyboard.press("Escape");
    await until((st) => JSON.stringify(st.dialog) !== shown, "Escape takes the dialog");
  }
  for (let s = await settled(); s.canGoBack; s = await settled()) {
    await page.click("#back");
    await until((st) => st.page !== s.page || st.title !== s.title, "Back leaves " + s.page);
  }
  // And the first page scrolled to its top.
  const middle = await at(160, 300);
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, -5000);
  await settled();
}

test("flipping ArtworkBG slides LSBackgroundMode in and the page settles after its reload", async () => {
  await home();
  await tapRow("lockOther");
  await page.waitForFunction(() => document.querySelector("#page").textContent.includes("LockOtherPrefs"));
  await settled();
  assert.equal(await page.locator('tr[data-row="LSBackgroundMode"]').count(), 0);
  await tapRow("ArtworkBG", -40);
  await page.locator('tr[data-row="LSBackgroundMode"]').waitFor();
  await page.locator('#settings tr.changed[data-key="LSArtworkBG"]').waitFor();
  await page.locator("#notifications li").first().waitFor();
  // The log says what the post changed, as `watch` does.
  await page.waitForFunction(() => [...document.querySelectorAll("#notifications li")].some((li) =>
    /LSArtworkBG: .*-> true/.test(li.textContent)), null, { timeout: 5000 }).catch(async () =>
    assert.fail((await page.locator("#notifications").textContent())));
  const s = await settled();
  assert.equal(s.rows.find((r) => r.id === "ArtworkBG").value, "on");
  assert.ok(s.rows.some((r) => r.id === "LSBackgroundMode"));
});

// The preview beside the device as painted, once it shows a picture newer than `after`.
async function previewAfter(after) {
  await page.waitForFunction((v) => Number(document.getElementById("preview").dataset.version || 0) > v, after);
  return page.evaluate(() => {
    const c = document.getElementById("preview");
    return { version: Number(c.dataset.version), pixels: c.toDataURL() };
  });
}

test("the preview beside the device shows \"Artwork as background\" flipped, and the lock screen or the music app", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  const first = await previewAfter(0);
  const was = (await state()).rows.find((r) => r.id === "ArtworkBG").value;
  await tapRow("ArtworkBG", -40);
  await until((s) => s.rows.find((r) => r.id === "ArtworkBG")?.value === (was === "on" ? "off" : "on"), "ArtworkBG flips");
  const flipped = await previewAfter(first.version);
  assert.notEqual(flipped.pixels, first.pixels, "the preview changed with the setting");
  // Put back: the same settings draw the same preview.
  await settled();
  await tapRow("ArtworkBG", -40);
  await until((s) => s.rows.find((r) => r.id === "ArtworkBG")?.value === was, "ArtworkBG flips back");
  const back = await previewAfter(flipped.version);
  assert.equal(back.pixels, first.pixels);
  // The switch: the music app, then the lock screen again.
  await page.click("#preview-music");
  const music = await previewAfter(back.version);
  assert.notEqual(music.pixels, first.pixels, "the music app is another picture");
  assert.equal((await state()).preview, "music");
  assert.equal(await page.locator("#preview-music").getAttribute("aria-pressed"), "true");
  await page.click("#preview-lock");
  assert.equal((await previewAfter(music.version)).pixels, first.pixels);
  assert.equal((await until((s) => s.preview === "lock", "the lock screen is chosen")).preview, "lock");
});

test("the preview is drawn at the size its panel shows it, and again when the window changes", async () => {
  // In the display's pixels, the screen's proportions fitted into the canvas's box (no smaller than a quarter
  // of a pixel a point, no larger than the device's own pixels).
  const fits = () => {
    const c = document.getElementById("preview"), box = c.getBoundingClientRect(), k = devicePixelRatio;
    const { width, height, deviceScale: most } = simulatorPage.screen();
    const scale = Math.min(Math.max(Math.min(box.width * k / width, box.height * k / height), 0.25), most);
    return Math.abs(c.width - Math.round(width * scale)) <= 1 && Math.abs(c.height - Math.round(height * scale)) <= 1;
  };
  const size = () => page.evaluate(() => [document.getElementById("preview").width, document.getElementById("preview").height]);
  await page.waitForFunction(() => document.getElementById("preview").width > 1);
  await page.waitForFunction(fits);
  const before = await size();
  const viewport = page.viewportSize();
  await page.setViewportSize({ width: 1200, height: 820 });
  try {
    await page.waitForFunction((b) => document.getElementById("preview").width !== b[0], before);
    await page.waitForFunction(fits);
  } finally {
    await page.setViewportSize(viewport);
  }
  await page.waitForFunction((b) => document.getElementById("preview").width === b[0], before);
});

test("the preview's artwork: a sample chosen redraws it, and a picked file that is no PNG is refused with why", async () => {
  await home();
  const before = await previewAfter(0);
  await page.getByRole("combobox", { name: "Artwork" }).selectOption("ocean");
  const ocean = await previewAfter(before.version);
  assert.notEqual(ocean.pixels, before.pixels, "the preview shows the ocean");
  let s = await until((st) => st.artwork.name === "ocean", "ocean is shown");
  assert.equal(s.activity[0], "Chose the artwork ocean");
  await page.getByLabel("Open a PNG\u2026").setInputFiles({ name: "notes.png", mimeType: "image/png",
                                                            buffer: Buffer.from("just words") });
  await page.waitForFunction(() => {
    const e = document.getElementById("artwork-error");
    return !e.hidden && e.textContent === "error: cannot use notes.png as artwork: not a PNG file";
  }, null, { timeout: 5000 });
  s = await state();
  assert.deepEqual(s.artwork, { name: "ocean", sample: true }, "the last artwork stays");
  assert.equal(await page.locator("#artwork").inputValue(), "ocean");
  // Back to the default for the tests after, and the error goes with the new choice.
  await page.locator("#artwork").selectOption("sunset");
  await until((st) => st.artwork.name === "sunset", "sunset is shown again");
  assert.ok(await page.locator("#artwork-error").isHidden());
});

test("the screen is drawn at the scale the page shows it, and again when the window changes", async () => {
  // In the display's pixels a point: the CSS size the screen is fitted to, no finer than the device's own pixels.
  const drawnAsShown = () => {
    const c = document.getElementById("screen"), s = simulatorPage.screen();
    const shown = Math.min(s.deviceScale, Math.max(0.5, parseFloat(c.style.width) * devicePixelRatio / s.width));
    return Math.abs(s.scale - shown) < 0.01 && c.width === Math.round(s.width * s.scale) &&
           c.height === Math.round(s.height * s.scale);
  };
  const scale = () => page.evaluate(() => simulatorPage.screen().scale);
  await page.waitForFunction(drawnAsShown);
  const before = await scale(), s = await state();
  assert.equal(s.screen.scale, before, "the server says the scale it draws at");
  assert.ok(before < s.screen.deviceScale, "a tablet shown at points is drawn smaller than its own pixels: " + before);
  const viewport = page.viewportSize();
  await page.setViewportSize({ width: 1200, height: 820 });
  try {
    await page.waitForFunction((b) => simulatorPage.screen().scale < b, before);
    await page.waitForFunction(drawnAsShown);
  } finally {
    await page.setViewportSize(viewport);
  }
  await page.waitForFunction((b) => simulatorPage.screen().scale === b, before);
  await page.waitForFunction(drawnAsShown);
});

// The canvas's colours at points of the screen (in points) on every animation frame, from before `act` until
// `ms` after it: one string a frame.
async function framesAt(points, ms, act) {
  const { scale } = (await state()).screen;
  const pixels = points.map(([x, y]) => [Math.round(x * scale), Math.round(y * scale)]);
  await page.evaluate((pts) => {
    const context = document.getElementById("screen").getContext("2d");
    const seen = (window.__frames = { list: [], until: Infinity, done: false });
    const look = (t) => {
      seen.list.push(pts.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data).join(",")).join(" "));
      if (t < seen.until) requestAnimationFrame(look);
      else seen.done = true;
    };
    requestAnimationFrame(look);
  }, pixels);
  await act();
  await page.evaluate((ms) => { window.__frames.until = performance.now() + ms; }, ms);
  await page.waitForFunction(() => window.__frames.done);
  return page.evaluate(() => window.__frames.list);
}

// How many pictures in turn differ from the one before.
const changes = (frames) => frames.filter((f, i) => i > 0 && f !== frames[i - 1]).length;

test("a switch's knob slides: a frame mid-slide shows the track between its colours", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  const [x, y, w, h] = (await state()).rows.find((r) => r.id === "LSLargeArtwork").frame;
  // Near the track's left end: the knob's white when off, the on colour when on.
  const point = [x + w - 66 + 6, y + h / 2];
  const frames = await framesAt([point], 400, () => tapRow("LSLargeArtwork", -40));
  const reds = frames.map((f) => Number(f.split(",")[0]));
  const [first, last] = [reds[0], reds[reds.length - 1]];
  assert.ok(Math.abs(first - last) > 120, "the switch turned: " + reds.join(" "));
  const between = reds.filter((r) => r > Math.min(first, last) + 25 && r < Math.max(first, last) - 25);
  assert.ok(between.length >= 2, "frames mid-slide: " + reds.join(" "));
  const turned = await settled();
  // Back as it was, for the tests after.
  await tapRow("LSLargeArtwork", -40);
  await until((st) => st.rows.find((r) => r.id === "LSLargeArtwork").value !== turned.rows.find((r) => r.id === "LSLargeArtwork").value,
              "the switch turns back");
  await settled();
});

test("a row leaving slides out over several frames", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  // The background mode shows under "Artwork as wallpaper" while that is on.
  const shown = (st) => st.rows.some((r) => r.id === "LSBackgroundMode");
  const wasShown = shown(await state());
  if (!wasShown) {
    await tapRow("ArtworkBG", -40);
    await until(shown, "the background mode comes");
    await settled();
  }
  const [x, y, , h] = (await state()).rows.find((r) => r.id === "ArtworkBG").frame;
  // A column through the labels of the rows under the switch: every row that slides crosses it.
  const points = [];
  for (let dy = h; dy < 4 * h; dy += 3) points.push([x + 24, y + dy]);
  const frames = await framesAt(points, 250, async () => {
    await tapRow("ArtworkBG", -40);
    await until((st) => !shown(st), "the row leaves the page's list");
  });
  assert.ok(changes(frames) >= 5, "the rows moved over " + changes(frames) + " frames");
  await settled();
  if (wasShown) {
    await tapRow("ArtworkBG", -40);
    await until(shown, "the background mode comes back");
    await settled();
  }
});

test("a push slides the new page in over several frames", async () => {
  await home();
  const { width } = (await state()).screen;
  const points = [];
  for (let px = 4; px < width; px += 12) points.push([px, 300]);
  const frames = await framesAt(points, 500, () => tapRow("lockOther"));
  await openedPage("LockOtherPrefs");
  assert.ok(changes(frames) >= 5, "the push showed " + changes(frames) + " pictures");
});

test("dragging on the colour map shows the new code in the settings panel", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  await tapRow("LSPrimaryColour");
  await page.waitForFunction(() => document.querySelector("#page").textContent.includes("DMVLColourPickerController"));
  await settled();
  const before = (await state()).settings.find((e) => e.key === "LSPrimaryColour");
  // The map fills the page's upper part: drag across it in steps.
  const from = await at(200, 250), to = await at(500, 450);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
    await page.waitForTimeout(40);
  }
  await page.mouse.up();
  const row = page.locator('#settings tr.changed[data-key="LSPrimaryColour"]');
  await row.waitFor();
  const code = (await row.locator("td").nth(1).textContent()).replace(/"/g, "");
  assert.match(code, /^#[0-9a-f]{6}$/);
  assert.notEqual(code, before?.value?.replace(/"/g, ""));
  if (shot) {
    await settled();
    await page.screenshot({ path: shot, fullPage: true });
  }
});

test("typing a value into a slider's dialog stores it", async () => {
  await home();
  await tapRow("offsets");
  await page.waitForFunction(() => document.querySelector("#page").textContent.includes("OffsetPrefs"));
  await settled();
  const s = await state();
  const slider = s.rows.find((r) => r.frame && /^-?\d/.test(r.value));
  assert.ok(slider, "the offsets page shows a slider row");
  await tapRow(slider.id, -25);
  await page.locator("#dialog").waitFor({ state: "visible" });
  await page.keyboard.press("Backspace");
  for (let i = 0; i < 8; i++) await page.keyboard.press("Backspace");
  await page.keyboard.type("12");
  await page.waitForFunction(() => document.querySelector("#dialog").textContent.includes("\u201c12\u201d"));
  await page.keyboard.press("Enter");
  await page.locator("#dialog").waitFor({ state: "hidden" });
  await settled();
  const after = await state();
  assert.equal(Number(after.rows.find((r) => r.id === slider.id).value), 12);
  assert.ok(after.settings.some((e) => e.changed && Number(e.value) === 12));
  // Every key is in "What happened": the keys typed one after another make one line.
  const told = after.activity.join("; ");
  for (const line of ["Pressed Enter", 'Typed 12: "12"', "Deleted nothing"])
    assert.ok(after.activity.includes(line), line + " in " + told);
});

test("the page's Back button and Escape are said in \"What happened\"", async () => {
  await home();
  for (const [how, went] of [["the button", "Pressed Back"], ["Escape", "Pressed Escape"]]) {
    await tapRow("offsets");
    await openedPage("OffsetPrefs");
    if (how === "Escape") await page.keyboard.press("Escape");
    else await page.click("#back");
    const s = await until((st) => !st.canGoBack, "back on the first page by " + how);
    assert.deepEqual(s.activity.slice(0, 2), ["Went back to Velumine", went], s.activity.join("; "));
  }
});

// Boxes of what must show in the window, by what they are.
async function panelBoxes() {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll(".panels .panel, #screen")].map((e) => {
    const r = e.getBoundingClientRect();
    return [e.querySelector("h2")?.textContent || e.id, { x: r.x, y: r.y, right: r.right, bottom: r.bottom, width: r.width }];
  })));
}

// Turns the device by its Rotate button, once the page knows how it is held (the button turns it the other way).
async function turnTo(orientation) {
  const now = (await settled()).orientation;
  if (now === orientation) return;
  await page.locator(`#rotate[aria-label="Rotate to ${orientation}"]`).waitFor();
  await page.click("#rotate");
  await until((st) => st.orientation === orientation, "the device turns to " + orientation);
  await settled();  // and the page shows it so
}

test("on the tablet held sideways in a 1400 x 950 window every panel shows beside the screen, and stays put", async () => {
  await home();
  await page.setViewportSize({ width: 1400, height: 950 });
  try {
    // More than nine lines in "What happened".
    for (let i = 0; i < 5; i++) {
      await turnTo("landscape");
      await turnTo("portrait");
    }
    await turnTo("landscape");
    await until((st) => st.activity.length >= 10, "ten lines of history");
    await page.waitForFunction(() => document.querySelectorAll("#activity li").length >= 10 &&
                                     document.querySelector("#screen").getBoundingClientRect().width > 1000);
    const before = await panelBoxes();
    const screen = before.screen;
    for (const [name, box] of Object.entries(before)) {
      assert.ok(box.y >= 0 && box.bottom <= 950 && box.x >= 0 && box.right <= 1400,
                name + " is inside the window: " + JSON.stringify(box));
      if (name !== "screen") assert.ok(box.x >= screen.right, name + " is beside the screen");
    }
    assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
                                                document.documentElement.scrollHeight <= innerHeight]),
                     [true, true], "the browser has nothing to scroll");
    // Each number keeps its digits: the list leaves room for the widest marker it shows.
    const room = await page.evaluate(() => {
      const list = document.querySelector("#activity");
      const style = getComputedStyle(list.querySelector("li"));
      const measure = document.createElement("canvas").getContext("2d");
      measure.font = style.font;
      return { padding: parseFloat(getComputedStyle(list).paddingLeft),
               marker: measure.measureText(list.children.length + ". ").width };
    });
    assert.ok(room.marker <= room.padding, JSON.stringify(room));
    // Wider content (the lock screen page's long labels) moves no column.
    await settled();
    await tapRow("lockOther");
    await openedPage("LockOtherPrefs");
    assert.deepEqual(await panelBoxes(), before);
  } finally {
    // Held upright again, whatever step this stopped at: the tests after it start so.
    await turnTo("portrait");
    await page.setViewportSize({ width: 1500, height: 1150 });
  }
});

test("a resource list edited while serving shows its new row without a restart, and a broken one shows its error", async () => {
  await home();
  await tapRow("offsets");
  await openedPage("OffsetPrefs");
  const list = path.join(root, "Library/PreferenceBundles/VeluminePrefs.bundle/OffsetPrefs.plist");
  const original = readFileSync(list, "utf8");
  const added = "<dict><key>cell</key><string>PSStaticTextCell</string><key>id</key><string>addedWhileServing</string>" +
                "<key>label</key><string>Added while serving</string></dict>";
  try {
    writeFileSync(list, original.replace("<array>", "<array>" + added));
    await page.locator('tr[data-row="addedWhileServing"]').waitFor({ timeout: 5000 });
    let s = await settled();
    assert.equal(s.page, "OffsetPrefs", "the navigation stays on the page");
    assert.ok(s.activity.includes("Reloaded OffsetPrefs.plist"), s.activity.join("; "));
    // One that no longer parses: its error in the banner, and the last good page stays.
    const screen = await page.locator("#screen").boundingBox();
    writeFileSync(list, original.replace("<array>", "<array>" + added).slice(0, 400));
    await page.waitForFunction(() => /cannot reload OffsetPrefs\.plist/.test(document.querySelector("#banner").textContent) &&
                                     !document.querySelector("#banner").hidden, null, { timeout: 5000 });
    s = await settled();
    assert.ok(s.rows.some((r) => r.id === "addedWhileServing") && s.rows.some((r) => r.id === "LSCustomOffsets"),
              "the last good page stays");
    assert.deepEqual(await page.locator("#screen").boundingBox(), screen, "the banner moves no part of the screen");
  } finally {
    writeFileSync(list, original);
  }
  await until((st) => !st.rows.some((r) => r.id === "addedWhileServing") && st.reloadErrors.length === 0,
              "the list as it was comes back");
  await page.waitForFunction(() => document.querySelector("#banner").hidden);
});

test("keys typed right after the tap that opens a dialog go into it", async () => {
  await home();
  await tapRow("offsets");
  await openedPage("OffsetPrefs");
  const offsetY = (st) => st.rows.find((r) => r.id === "LSArtworkOffsetY");
  assert.notEqual(Number(offsetY(await state()).value), 7);
  await tapRow("LSArtworkOffsetY", -25);
  // No wait for the dialog: a quick typist does not look first.
  await page.keyboard.type("7");
  await page.keyboard.press("Enter");
  const s = await until((st) => !st.dialog && Number(offsetY(st).value) === 7, "the typed value is stored and the dialog closes");
  assert.ok(s.settings.some((e) => e.key === "LSArtworkOffsetY" && Number(e.value) === 7));
});

test("a finger held still after quick moves holds the slider where it rests", async () => {
  await home();
  await tapRow("offsets");
  await openedPage("OffsetPrefs");
  const [x, y, w, h] = (await state()).rows.find((r) => r.id === "LSArtworkSize").frame;
  const from = await at(x + w * 0.3, y + h / 2), to = await at(x + w * 0.7, y + h / 2);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await settled();
  // Moves faster than the server answers, all in one turn of the page: the first is on its way while the rest come.
  await page.evaluate(([a, b]) => {
    const canvas = document.getElementById("screen");
    for (let i = 1; i <= 10; i++)
      canvas.dispatchEvent(new PointerEvent("pointermove", { pointerId: 1, bubbles: true, clientX: a.x + (b.x - a.x) * i / 10,
                                                             clientY: a.y }));
  }, [from, to]);
  const held = Number((await settled()).rows.find((r) => r.id === "LSArtworkSize").value);
  await page.mouse.move(to.x, to.y);  // the real pointer, to where the moves took it
  await page.mouse.up();
  const released = Number((await settled()).rows.find((r) => r.id === "LSArtworkSize").value);
  assert.ok(Math.abs(held - released) < 1, "the slider held at " + held + " is where the finger lifts, " + released);
});

test("a pointer the browser cancels on a row opens nothing, and the next click acts where it lands", async () => {
  await home();
  const s = await settled();
  const [x, y, w, h] = s.rows.find((r) => r.id === "lockOther").frame;
  const on = await at(x + w / 2, y + h / 2);
  await page.mouse.move(on.x, on.y);
  await page.mouse.down();
  await page.evaluate(() =>
    document.getElementById("screen").dispatchEvent(new PointerEvent("pointercancel", { pointerId: 1, bubbles: true })));
  await page.mouse.up();
  const enabled = s.rows.find((r) => r.id === "LSEnabled").value;
  await tapRow("LSEnabled", -40);
  const after = await until((st) => st.rows.find((r) => r.id === "LSEnabled").value !== enabled, "the switch flips");
  assert.equal(after.page, s.page, "the cancelled pointer opened no page");
  await tapRow("LSEnabled", -40);
  await until((st) => st.rows.find((r) => r.id === "LSEnabled").value === enabled, "and flips back");
});

test("an invalid hex code shows its alert", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  await tapRow("LSSecondaryColour");
  await openedPage("DMVLColourPickerController");
  // The information view: the box with the code, left of the brightness slider.
  await tap(225, 140);
  await page.locator("#dialog").waitFor({ state: "visible" });
  let s = await state();
  assert.ok(s.dialog && s.dialog.field !== undefined, "tapping the information view opened an entry dialog");
  await page.keyboard.type("#zz");
  await page.keyboard.press("Enter");
  await page.waitForFunction((t) => {
    const d = document.querySelector("#dialog");
    return !d.hidden && !d.textContent.includes("Field:");
  }, null, { timeout: 5000 });
  s = await state();
  assert.ok(s.dialog, "an alert is shown");
  assert.equal(s.dialog.field, undefined);
  await page.locator("#dialog button").first().click();
});

test("on the tablet the composer's drawn Cancel closes it", async () => {
  await home();
  await tapRow("emailSupport");
  let s = await until((st) => st.presented, "the mail composer opens");
  assert.equal(s.presented, "MailComposeViewController");
  // "Cancel" sits at the left end of the composer's bar, under the status bar.
  await tap(40, 42);
  s = await until((st) => !st.presented, "the composer closes");
  assert.ok(s.activity.includes("Cancelled the mail"), s.activity.join("; "));
});

test("in a window too short for the tablet the screen is shown whole and smaller, and clicks land where drawn", async () => {
  await home();
  await page.setViewportSize({ width: 1280, height: 720 });
  try {
    await page.waitForFunction(() => document.querySelector("#screen").getBoundingClientRect().bottom <= innerHeight);
    const box = await page.locator("#screen").boundingBox();
    assert.ok(box.height < 1024, "the screen is shown smaller: " + box.height);
    await tapRow("offsets");
    await openedPage("OffsetPrefs");
    await tapRow("LSCustomOffsets", -40);
    await until((st) => st.rows.find((r) => r.id === "LSCustomOffsets").value === "on", "the switch flips");
    await tapRow("LSCustomOffsets", -40);
    await until((st) => st.rows.find((r) => r.id === "LSCustomOffsets").value === "off", "and flips back");
  } finally {
    await page.setViewportSize({ width: 1500, height: 1150 });
  }
});

test("on the phone the wheel scrolls to the support rows, and a click opens the mail composer", async () => {
  // Switching the device restarts the session, and the page reloads.
  const before = await settled();
  const marked = await page.locator("#settings tr.changed").count();
  assert.ok(before.activity.length > 0 && marked > 0, "history and marks to keep");
  await Promise.all([page.waitForEvent("load"), page.selectOption("#device", "iphone")]);
  await page.waitForFunction(() => document.querySelector("#device").value === "iphone");
  let s = await settled();
  // The history goes on under a mark, and what changed stays marked.
  assert.match(s.activity[0], /^Changed the device to the iphone \(portrait, 320 x 568\)$/);
  assert.deepEqual(s.activity.slice(1, before.activity.length + 1), before.activity.slice(0, 49));
  await page.locator("#activity li.device-changed").waitFor();
  assert.equal(await page.locator("#settings tr.changed").count(), marked);
  const support = () => s.rows.find((r) => r.id === "emailSupport");
  assert.ok(support().frame[1] > s.screen.height, "the support rows start below the screen");
  const middle = await at(160, 300);
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, 2000);
  await until((st) => {
    const r = st.rows.find((x) => x.id === "emailSupport");
    return r.frame[1] + r.frame[3] <= st.screen.height;
  }, "the support rows come up");
  s = await settled();
  await tapRow("emailSupport");
  s = await until((st) => st.presented, "the mail composer opens");
  assert.equal(s.presented, "MailComposeViewController");
});

test("on the phone a theme is chosen by clicking it in the list", async () => {
  await home();
  // Back to the top of the page, where the theme rows are.
  const middle = await at(160, 300);
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, -5000);
  await until((st) => st.rows.find((r) => r.id === "LSTheme").frame[1] >= 64, "the theme rows come down");
  await settled();
  await tapRow("LSTheme");
  await openedPage("Theme");
  await tapRow("Midnight");
  await page.locator('#settings tr.changed[data-key="LSTheme"]').waitFor();
  const s = await settled();
  assert.equal(s.settings.find((e) => e.key === "LSTheme").value.replace(/"/g, ""), "Midnight");
  assert.ok(s.activity.includes("Chose Midnight for LSTheme"), s.activity.join("; "));
});

test("on the phone a click right after the wheel lands on the row the wheel brought under the pointer", async () => {
  await home();
  const s = await settled();
  // The wheel's steps are gathered briefly before they go; the click follows them at once.
  const [x, y, w, h] = s.rows.find((r) => r.id === "lockOther").frame;
  const dy = 200, under = s.rows.find((r) => r.frame && r.frame[1] <= y + h / 2 + dy && y + h / 2 + dy < r.frame[1] + r.frame[3]);
  assert.equal(under?.id, "musicOther", "the music row lies " + dy + " points below the lock screen's");
  const p = await at(x + w / 2, y + h / 2);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel(0, dy);
  await page.mouse.click(p.x, p.y);
  const opened = await until((st) => st.canGoBack, "the click opens a page");
  assert.equal(opened.page, "MusicOtherPrefs");
});

test("a save that fails shows at once, in the command line's words", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  const file = path.join(root, "User/Library/Preferences/com.mirthwick.velumine.plist");
  rmSync(file, { force: true });
  mkdirSync(file);
  try {
    await tapRow("LSLargeArtwork", -40);
    await page.locator("#banner:not([hidden])").waitFor({ timeout: 5000 });
    const banner = await page.locator("#banner").textContent();
    assert.match(banner, /^error: could not save \S*com\.mirthwick\.velumine\.plist: .*Is a directory/);
    assert.equal(await page.locator("#status").textContent(), banner);
    // The panel agrees with the file: nothing read from it, and why.
    assert.match(await page.locator("#settings caption").textContent(),
                 /^cannot read \S*com\.mirthwick\.velumine\.plist: .*; the rows show their defaults$/);
  } finally {
    rmSync(file, { recursive: true, force: true });
  }
  await home();
});

test("a setting changed from the command line shows in the page without a touch", async () => {
  await home();
  const before = await page.locator("#notifications li").count();
  const cli = (...args) => execFileSync(app, ["--root", root, ...args], { encoding: "utf8" }).trim();
  const next = cli("get", "LockOtherPrefs", "LSLargeArtwork") === "on" ? "off" : "on";
  cli("set", "LockOtherPrefs", "LSLargeArtwork", next);
  // Nothing is clicked or reloaded here: the server pushes the change.
  await page.locator('#settings tr.changed[data-key="LSLargeArtwork"]').waitFor({ timeout: 5000 });
  await page.waitForFunction((n) => document.querySelectorAll("#notifications li").length > n, before,
                             { timeout: 5000 });
  assert.match(await page.locator("#notifications li").first().textContent(),
               new RegExp("LSLargeArtwork: .*-> " + (next === "on" ? "true" : "false")));
});

test("Rotate turns the phone: the picture is wider than tall, and a switch at the right edge of a row flips", async () => {
  await home();
  await page.click("#rotate");
  let s = await until((st) => st.orientation === "landscape", "the device turns");
  assert.deepEqual([s.screen.width, s.screen.height], [568, 320]);
  // The picture at the scale it is drawn at (the page's, a point to a pixel here, not the phone's own two).
  const drawnWide = (w) => document.querySelector("#screen").width === Math.round(w * simulatorPage.screen().scale);
  await page.waitForFunction(drawnWide, 568);
  assert.ok(s.activity.includes("Turned to landscape (568 x 320)"), s.activity.join("; "));
  // The wheel scrolls the turned page; the switch is then tapped where it has moved to.
  const top = (await settled()).rows.find((r) => r.id === "LSEnabled").frame[1];
  const middle = await at(280, 200);
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, 150);
  await until((st) => st.rows.find((r) => r.id === "LSEnabled").frame[1] < top, "the row moves up");
  s = await settled();
  const enabled = s.rows.find((r) => r.id === "LSEnabled");
  assert.equal(enabled.frame[2], 568, "rows span the turned screen");
  await tapRow("LSEnabled", -40);
  s = await until((st) => st.rows.find((r) => r.id === "LSEnabled").value !== enabled.value, "the switch flips");
  await tapRow("LSEnabled", -40);
  await until((st) => st.rows.find((r) => r.id === "LSEnabled").value === enabled.value, "and flips back");
  await page.click("#rotate");
  await until((st) => st.orientation === "portrait" && st.screen.width === 320, "the device turns back");
  await page.waitForFunction(drawnWide, 320);
});

test("on the phone held sideways the colour page fits: a drag on the map and a typed code are stored", async () => {
  await home();
  await tapRow("lockOther");
  await openedPage("LockOtherPrefs");
  await tapRow("LSPrimaryColour");
  await openedPage("DMVLColourPickerController");
  await page.click("#rotate");
  await until((st) => st.orientation === "landscape", "the device turns");
  await settled();
  const code = (st) => (st.settings.find((e) => e.key === "LSPrimaryColour")?.value ?? "").replace(/"/g, "");
  const before = code(await state());
  // Sideways the navigation bar is 32 high; the map, 320 x 208, sits 14 below it at the left.
  const from = await at(20, 32 + 14 + 8), to = await at(300, 32 + 14 + 8);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) {
    await page.mouse.move(from.x + (to.x - from.x) * i / 8, from.y);
    await page.waitForTimeout(40);
  }
  await page.mouse.up();
  const picked = code(await until((st) => code(st) !== before, "the drag stores a colour"));
  assert.match(picked, /^#[0-9a-f]{6}$/);
  // The information view stands right of the map, halfway down the picker; the field starts with "#".
  await tap(328 + 33, 32 + 69 + 42);
  await page.locator("#dialog").waitFor({ state: "visible" });
  await page.keyboard.type("#00ff00");
  await page.keyboard.press("Enter");
  await page.locator("#dialog").waitFor({ state: "hidden" });
  await until((st) => code(st) === "#00ff00", "the typed code is stored as typed");
  await page.click("#rotate");
  await until((st) => st.orientation === "portrait", "the device turns back");
});

test("two simulators side by side in one browser each keep their session", async () => {
  const otherRoot = mkdtempSync(path.join(tmpdir(), "vl-sim-"));
  let other;
  try {
    const launched = await launch(otherRoot, "iphone");
    other = launched.child;
    const otherUrl = launched.address;
    const second = await browser.newPage();
    await second.goto(otherUrl);
    await second.waitForFunction(() => document.getElementById("status").textContent === "ready", null, { timeout: 5000 });
    // The first one's cookie is its own: a reload there still opens and drives.
    await page.reload();
    await page.waitForFunction(() => document.getElementById("status").textContent === "ready", null, { timeout: 5000 });
    await second.reload();
    await second.waitForFunction(() => document.getElementById("status").textContent === "ready", null, { timeout: 5000 });
    await second.close();
  } finally {
    other?.kill("SIGTERM");
    rmSync(otherRoot, { recursive: true, force: true });
  }
});

test("a client without the printed address gets a page that says to open it, and no state", async () => {
  const base = url.replace(/\?.*/, "");
  const refused = await fetch(base);
  assert.equal(refused.status, 403);
  assert.match(await refused.text(), /open the address it printed/);
  assert.equal((await fetch(base + "api/state")).status, 403);
  // It claimed nothing: the page still drives.
  assert.equal(await page.evaluate(() => document.getElementById("status").textContent.startsWith("watching")), false);
});

test("a second tab with the address watches, and the newest drives", async () => {
  const second = await browser.newPage();
  await second.goto(url);
  await second.waitForFunction(() => document.getElementById("status").textContent === "ready", null, { timeout: 5000 });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("watching"), null,
                             { timeout: 5000 });
  assert.equal(new URL(second.url()).search, "", "the token leaves the address bar");
  await second.close();
  // Reloaded, by its cookie, the first tab is the newest again and drives.
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent === "ready", null, { timeout: 5000 });
});
