// The simulator's page: the session's state comes as server-sent events over
// one kept-open response, and the user's input goes back as events.
import { config } from "./config.js";
import { $ } from "./dom.js";
import { listenToKeys, typeHeld } from "./keys.js";
import { api, send } from "./outbox.js";
import { listenToPreview, paintPreview, renderPreview } from "./preview.js";
import { fitScreen, listenToScreen, paint, showVersion } from "./screen.js";
import { inputsWaiting, sim } from "./state.js";
import { render, renderNotifications, showStatus } from "./view.js";

// The token stays in the cookie; the address bar need not show it.
if (location.search) history.replaceState(null, "", location.pathname);

// The screen's border and the page's margin, as the server measures them.
document.documentElement.style.setProperty("--screen-border", config.screen.border + "px");
document.documentElement.style.setProperty("--page-margin", config.screen.margin + "px");

// For whoever drives the page from outside (the browser tests, the latency
// bench): the session's token, the screen's geometry, the screen as shown, and
// how many inputs are still on their way.
window.simulatorPage = Object.freeze({
  token: config.token,
  geometry: config.screen,
  screen: () => sim.state?.screen,
  inputsWaiting,
});

// Each event names the version and frame; it carries the state only when the
// state changed, the notification log only when a post arrived, and the
// picture's and the preview's changed parts only when they did.
function received(t) {
  const m = JSON.parse(t);
  if (m.state) sim.described = m.state;
  if (m.notifications) renderNotifications(m.notifications);
  if (!sim.described) return;
  if (sim.restarting) {
    if (sim.described.device === sim.restarting) location.reload();
    return;
  }
  if (m.picture) paint(m.picture, m.frame);
  if (m.preview) paintPreview(m.preview);
  const drivingChanged = !sim.state || sim.state.drivingTab !== m.drivingTab;
  sim.state = { ...sim.described, version: m.version, frame: m.frame, drivingTab: m.drivingTab };
  if (m.state || drivingChanged) {
    render();
    renderPreview();
    fitScreen();
  }
  showVersion();
  showStatus();
  typeHeld();
}

// Reads one kept-open response to its end, handing on each message's data.
async function readStream(response) {
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let buffered = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    buffered += value;
    for (let end; (end = buffered.indexOf("\n\n")) >= 0;) {
      const message = buffered.slice(0, end);
      buffered = buffered.slice(end + 2);
      const data = message.split("\n").filter((l) => l.startsWith("data: ")).map((l) => l.slice(6)).join("\n");
      if (data) received(data);
    }
  }
}

// The stream is opened again whenever it ends.
async function listen() {
  for (;;) {
    sim.stream = new AbortController();
    const { signal } = sim.stream;
    try {
      const r = await api("/api/events", undefined, signal);
      if (!r.ok) $("status").textContent = (await r.json()).error;
      else await readStream(r);
    } catch (e) {
      if (!signal.aborted) console.warn("the event stream ended:", e);
    }
    // Ended on purpose (a picture that did not paint): a new stream at once.
    if (signal.aborted) continue;
    $("status").textContent = sim.restarting ? "restarting\u2026" : "cannot reach the server";
    await new Promise((r) => setTimeout(r, sim.restarting ? 200 : 1000));
    if (sim.restarting) await reloadOnceRestarted();
  }
}

// The new program answers on the same port: reload once it does.
async function reloadOnceRestarted() {
  try {
    const s = await (await api("/api/state")).json();
    if (s.device === sim.restarting) location.reload();
  } catch (e) {
    console.debug("the simulator has not restarted yet:", e.message);
  }
}

$("back").onclick = () => send({ type: "back" });
$("rotate").onclick = () =>
  send({ type: "orientation", name: sim.state && sim.state.orientation === "landscape" ? "portrait" : "landscape" });
$("device").onchange = async (e) => {
  sim.restarting = e.target.value;
  $("status").textContent = "restarting\u2026";
  await send({ type: "device", name: sim.restarting });
};
listenToScreen();
listenToPreview();
listenToKeys();
listen();
