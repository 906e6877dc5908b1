// Talks to the server: a request with the session's token and this tab's
// number, and the events the user's input makes, sent one at a time, in order.
import { config } from "./config.js";
import { $ } from "./dom.js";
import { sim } from "./state.js";

export function api(path, body, signal) {
  const options = { headers: { "X-Session-Token": config.token, "X-Tab": config.tab }, cache: "no-store", signal };
  if (body !== undefined) {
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
// gone with the place it had.
export function send(event) {
  // Wheel steps gathered so far happened first: they go before anything else does.
  if (event.type !== "scroll") sendWheel();
  if (!(event.type === "text" || (event.type === "key" && event.key === "Backspace"))) sim.changing = true;
  const last = sim.outbox[sim.outbox.length - 1];
  if (event.type === "move" && last && !last.going && last.event.type === "move") {
    last.event = event;
    return last.sent;
  }
  let done;
  const sent = new Promise((resolve) => { done = resolve; });
  sim.outbox.push({ event, sent, done, going: false });
  if (!sim.sending) pump();
  return sent;
}

async function pump() {
  sim.sending = true;
  while (sim.outbox.length) {
    const item = sim.outbox[0];
    item.going = true;
    try {
      const r = await api("/api/event", item.event);
      if (!r.ok) $("status").textContent = (await r.json()).error;
      else sim.answered = Math.max(sim.answered, (await r.json()).version);
    } catch (e) {
      // The server restarts or has stopped: the stream says so, and the event is gone with it.
      console.warn("the " + item.event.type + " event did not reach the server:", e);
    }
    sim.outbox.shift();
    item.done();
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
