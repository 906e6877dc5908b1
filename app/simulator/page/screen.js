// The device's screen: the pictures the stream sends painted on the canvas,
// its size in the window, and the pointer and wheel on it turned into events.
import { config } from "./config.js";
import { $ } from "./dom.js";
import { gatherWheel, send } from "./outbox.js";
import { sim } from "./state.js";
import { showStatus } from "./view.js";

const canvas = $("screen");

// The picture shown says which state it shows, so a test can wait for it.
export function showVersion() {
  if (sim.state && sim.state.frame <= sim.shownFrame) canvas.dataset.version = String(sim.state.version);
}

// A part's size, from its PNG header (width and height are bytes 16 to 23).
function pngSize(png) {
  const head = atob(png.slice(0, 32));
  const word = (i) => ((head.charCodeAt(i) << 24) | (head.charCodeAt(i + 1) << 16) |
                       (head.charCodeAt(i + 2) << 8) | head.charCodeAt(i + 3)) >>> 0;
  return { w: word(16), h: word(20) };
}

// Base64 to bytes natively where the browser can (a whole screen's part is about 130 KB: turning it into bytes
// character by character costs more than decoding the picture).
const fromBase64 = Uint8Array.fromBase64 ? (text) => Uint8Array.fromBase64(text)
                                         : (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

const covers = (a, b) => a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;

// The parts of a picture the stream sent (each a small PNG) after those of one
// still waiting to be painted, each part a newer one covers dropped; none of
// one of another size (which the new picture's parts cover whole).
function gather(waiting, patches, size) {
  const parts = patches.map(([x, y, png]) => ({ x, y, png, ...pngSize(png) }));
  const sameSize = waiting && waiting.size[0] === size[0] && waiting.size[1] === size[1];
  const older = sameSize ? waiting.parts.filter((p) => !parts.some((n) => covers(n, p))) : [];
  return older.concat(parts);
}

// Decodes the parts, then draws them on `target`, sized to the picture.
async function drawParts(target, parts, [width, height]) {
  const decoded = await Promise.all(parts.map(async ({ x, y, png }) => {
    const bytes = fromBase64(png);
    return { x, y, bitmap: await createImageBitmap(new Blob([bytes], { type: "image/png" })) };
  }));
  if (target.width !== width || target.height !== height) {
    target.width = width;
    target.height = height;
  }
  const context = target.getContext("2d");
  for (const { x, y, bitmap } of decoded) {
    context.drawImage(bitmap, x, y);
    bitmap.close();
  }
}

// Paints a picture the stream sent onto `target`, one decoded at a time:
// pictures that come meanwhile wait as one (`queue.waiting`), so a page that
// falls behind (frames of a motion at the display's rate) paints the newest
// next, never a backlog. `shown` runs once a picture is painted. A part that
// does not decode leaves the canvas behind the server's: a new stream starts
// with the whole picture, and what waited is dropped.
export function paintInTurn(queue, target, picture, name, shown) {
  queue.waiting = { ...picture, parts: gather(queue.waiting, picture.patches, picture.size) };
  if (queue.decoding) return;
  queue.decoding = true;
  (async () => {
    while (queue.waiting) {
      const next = queue.waiting;
      queue.waiting = null;
      try {
        await drawParts(target, next.parts, next.size);
        shown(next);
      } catch (e) {
        console.warn(name(next) + " could not be painted; asking for the whole picture:", e);
        queue.waiting = null;
        sim.stream?.abort();
      }
    }
    queue.decoding = false;
  })();
}

// A new picture of the screen.
export function paint(picture, frame) {
  paintInTurn(sim, canvas, { ...picture, frame }, (p) => "frame " + p.frame, (p) => {
    sim.shownFrame = p.frame;
    // What the last picture cost the server, for whoever measures.
    canvas.dataset.drawMs = p.drawMillis.toFixed(2);
    canvas.dataset.encodeMs = p.encodeMillis.toFixed(2);
    canvas.dataset.frame = String(p.frame);
    showVersion();
    if (sim.state) showStatus();
  });
}

// The screen is shown a point to a CSS pixel, smaller when the window is too
// short for the whole device (a tablet on a laptop), so it never needs the
// browser's scrolling, which the wheel over the screen cannot reach.
// Returns the display's pixels a point it is shown at.
function fit() {
  const { border, margin, smallestScale } = config.screen;
  const top = canvas.getBoundingClientRect().top + window.scrollY;
  const room = window.innerHeight - top - margin - 2 * border;
  const { width, height } = sim.state.screen;
  const scale = Math.max(smallestScale, Math.min(1, room / height));
  canvas.style.width = Math.round(width * scale) + "px";
  canvas.style.height = Math.round(height * scale) + "px";
  return Math.round(width * scale) / width * (window.devicePixelRatio || 1);
}

// The server draws the screen at the scale it is shown at (no finer than the
// device's own pixels): the driving tab says it whenever it changed (a watching
// tab may not send).
function sayScale(shown) {
  if (String(sim.state.drivingTab) !== config.tab) return;
  const scale = Math.round(shown * 1000) / 1000;
  if (scale === sim.screenScale) return;
  sim.screenScale = scale;
  send({ type: "screen-scale", scale });
}

export function fitScreen() {
  if (sim.state) sayScale(fit());
}

// Where a pointer event lands on the device's screen, in points.
function point(e) {
  const r = canvas.getBoundingClientRect();
  const { border } = config.screen;
  const w = sim.state ? sim.state.screen.width : r.width, h = sim.state ? sim.state.screen.height : r.height;
  return { x: (e.clientX - r.left - border) * w / (r.width - 2 * border),
           y: (e.clientY - r.top - border) * h / (r.height - 2 * border) };
}

// Pointer and wheel on the screen become events; a resized window fits the screen again.
export function listenToScreen() {
  canvas.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    sim.pressed = true;
    canvas.setPointerCapture(e.pointerId);
    send({ type: "down", ...point(e) });
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!sim.pressed) return;
    send({ type: "move", ...point(e) });
  });
  canvas.addEventListener("pointerup", (e) => {
    if (!sim.pressed) return;
    sim.pressed = false;
    send({ type: "up", ...point(e) });
  });
  // A pointer the browser takes away (a touch it cancels, capture lost without a
  // release) is no release: the finger is cancelled, and acts nowhere.
  for (const type of ["pointercancel", "lostpointercapture"])
    canvas.addEventListener(type, () => {
      if (!sim.pressed) return;
      sim.pressed = false;
      send({ type: "cancel" });
    });
  // The wheel scrolls the page under the pointer.
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const lines = e.deltaMode === WheelEvent.DOM_DELTA_LINE ? 16 : e.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 400 : 1;
    gatherWheel(e.deltaY * lines, point(e));
  }, { passive: false });
  // The screen follows the window at once; the scale is said once the resizing pauses.
  let pause = null;
  window.addEventListener("resize", () => {
    if (!sim.state) return;
    fit();
    clearTimeout(pause);
    pause = setTimeout(fitScreen, 150);
  });
}
