// Talks to the server: a request with the session's token and this tab's
// number, and the events the user's input makes, sent one at a time, in order.
import { config } from "./config.js";
import { $ } from "./dom.js";
import { sim } from "./state.js";

export function api(path, body, signal) {
  const options = { headers: { "X-Session-Token": config.token, "X-Tab": config.tab }, cache: "no-store", signal };
  if (body instanceof Blob) {
    // A file the user picked goes as its bytes.
    options.method = "POST";
    options.headers["Content-Type"] = "image/png";
    options.body = body;
  } else if (body !== undefined) {
    options.method = "POST";
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  return fetch(path, options);
}

// Called each time every event has been answered.
let whenSent = () => {};
export function afterSending(f) {
  whenSent = f;
}

// A move waiting to go takes the newest position: the pointer never waits
// behind a place it has left. One already on its way is not touched: it has
// gone with the place it had. What it sends resolves with the server's
// refusal, if it refused.
export function send(event) {
  // Wheel steps gathered so far happened first: they go before anything else does.
  if (event.type !== "scroll") sendWheel();
  if (!(event.type === "text" || (event.type === "key" && event.key === "Backspace"))) sim.changing = true;
  const last = sim.outbox[sim.outbox.length - 1];
  if (event.type === "move" && last && !last.going && last.event.type === "move") {
    last.event = event;
    return last.sent;
  }
  return enqueue({ event });
}

// A PNG the user picked, in turn with the events, to the server's own address for it.
export function sendArtwork(file) {
  sendWheel();
  sim.changing = true;
  return enqueue({ event: { type: "artwork file" }, path: "/api/artwork?name=" + encodeURIComponent(file.name), body: file });
}

function enqueue(item) {
  let done;
  item.sent = new Promise((resolve) => { done = resolve; });
  sim.outbox.push({ ...item, done, going: false });
  if (!sim.sending) pump();
  return item.sent;
}

async function pump() {
  sim.sending = true;
  while (sim.outbox.length) {
    const item = sim.outbox[0];
    item.going = true;
    let refused;
    try {
      const r = await api(item.path || "/api/event", item.body || item.event);
      if (!r.ok) $("status").textContent = refused = (await r.json()).error;
      else sim.answered = Math.max(sim.answered, (await r.json()).version);
    } catch (e) {
      // The server restarts or has stopped: the stream says so, and the event is gone with it.
      console.warn("the " + item.event.type + " event did not reach the server:", e);
      refused = "it did not reach the server (" + e.message + ")";
    }
    sim.outbox.shift();
    item.done(refused);
  }
  sim.sending = false;
  whenSent();
}

// The wheel's steps are gathered briefly so the server sees a few events, not many.
const wheelGathers = 30;  // ms
const wheelMostAtOnce = 5000;  // points

export function gatherWheel(dy, at) {
  sim.wheel.dy += dy;
  sim.wheel.at = at;
  if (!sim.wheel.timer) sim.wheel.timer = setTimeout(sendWheel, wheelGathers);
}

function sendWheel() {
  const wheel = sim.wheel;
  if (!wheel.timer) return;
  clearTimeout(wheel.timer);
  wheel.timer = null;
  const dy = Math.max(-wheelMostAtOnce, Math.min(wheelMostAtOnce, wheel.dy));
  wheel.dy = 0;
  if (dy !== 0) send({ type: "scroll", x: wheel.at.x, y: wheel.at.y, dy });
}
