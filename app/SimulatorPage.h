/*
 * Holds the browser side of the simulator as one string and fills in the session's token before it
 * is served. In the page, poll fetches /api/state again and again; render rebuilds the lists when
 * the reply's text differs from the last one, and /api/screen.png is fetched when the version
 * number has moved on. Input goes the other way: pointer, keyboard and button handlers call send,
 * which posts to /api/event. Handlers do not draw their result themselves; it shows up with a
 * later poll. Both directions go through api, which puts the token in a request header.
 */
#pragma once
// The simulator's one page: the screen picture with pointer and keyboard
// input, the device switcher and back button, the dialog's buttons, and
// beside them the page's rows, the settings file and the notifications.

#include <string>
#include <string_view>

namespace vl::app {

// The raw string ends at the first )HTML" in the text, so the page must not contain that sequence.
// In the script, send chains requests on one promise, so that a down, its moves and its up arrive
// in that order. Moves go out at most once in 25 ms; one that is held back is not lost to the
// drag, because the up event carries its own point. poll sets its next timer after refresh has
// finished, so two refreshes never overlap. Server text enters the page through textContent or
// text nodes, so markup in a settings value shows as plain characters.
inline constexpr std::string_view kSimulatorPageHtml = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>velumine-prefs simulator</title>
<style>
  body { font: 14px/1.4 system-ui, sans-serif; margin: 16px; background: #eceef1; color: #222; }
  h1 { font-size: 18px; margin: 0 0 12px; }
  h2 { font-size: 14px; margin: 0 0 6px; text-transform: uppercase; letter-spacing: .04em; color: #555; }
  .layout { display: flex; gap: 20px; align-items: flex-start; flex-wrap: wrap; }
  .device { display: flex; flex-direction: column; gap: 8px; }
  .controls { display: flex; gap: 8px; align-items: center; }
  #screen { border: 10px solid #111; border-radius: 24px; background: #000; touch-action: none;
            user-select: none; cursor: pointer; display: block; }
  .panel { background: #fff; border-radius: 8px; padding: 10px 12px; min-width: 240px; max-width: 340px;
           box-shadow: 0 1px 3px rgba(0,0,0,.12); }
  .side { display: flex; flex-direction: column; gap: 12px; }
  table { border-collapse: collapse; width: 100%; }
  td { padding: 2px 6px; border-bottom: 1px solid #eee; vertical-align: top; word-break: break-all; }
  tr.changed td { background: #fff3b0; font-weight: 600; }
  ol { margin: 0; padding-left: 18px; max-height: 260px; overflow: auto; }
  #status { color: #666; font-size: 12px; }
  #dialog button { margin: 2px 4px 2px 0; }
  .empty { color: #888; font-style: italic; }
  code { font-size: 12px; }
</style>
</head>
<body>
<h1>velumine-prefs simulator</h1>
<div class="layout">
  <div class="device">
    <div class="controls">
      <label>Device <select id="device"></select></label>
      <button id="back" type="button">&#8249; Back</button>
      <span id="status">starting&hellip;</span>
    </div>
    <img id="screen" alt="The device's screen" draggable="false">
    <div class="panel" id="dialog" hidden></div>
    <div id="hint" style="font-size:12px;color:#666;max-width:360px">Click to tap, press and move to drag.
      While a dialog shows, typing goes to its field; Enter, Backspace and Escape work too.</div>
  </div>
  <div class="side">
    <div class="panel"><h2>Settings file</h2><table id="settings"></table></div>
    <div class="panel"><h2>Notifications, newest first</h2><ol id="notifications"></ol></div>
  </div>
  <div class="side">
    <div class="panel"><h2>Page</h2><div id="page"></div><table id="rows"></table></div>
    <div class="panel"><h2>What happened</h2><ol id="activity"></ol></div>
  </div>
</div>
<script>
"use strict";
const TOKEN = "@TOKEN@";
const $ = (id) => document.getElementById(id);
const screenImg = $("screen");
let state = null, shownVersion = -1, stateText = "", queue = Promise.resolve(), restarting = false;

async function api(path, body) {
  const options = { headers: { "X-Session-Token": TOKEN }, cache: "no-store" };
  if (body !== undefined) {
    options.method = "POST";
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  return fetch(path, options);
}

function send(event) {
  queue = queue.then(async () => {
    try {
      const r = await api("/api/event", event);
      if (!r.ok) $("status").textContent = (await r.json()).error;
    } catch (e) { /* the server restarts or has stopped */ }
  });
  return queue;
}

function text(el, s) { el.textContent = s; return el; }
function make(tag, s) { return text(document.createElement(tag), s); }

function render() {
  const s = state;
  const select = $("device");
  if (select.options.length === 0)
    for (const d of s.devices) select.append(new Option(d, d));
  select.value = s.device;
  $("back").disabled = !s.canGoBack || !!s.dialog;
  screenImg.style.width = s.screen.width + "px";
  screenImg.style.height = s.screen.height + "px";
  text($("page"), s.title ? s.title + " \u2014 " + s.page : s.page);
  const rows = $("rows"); rows.replaceChildren();
  for (const r of s.rows) {
    const tr = document.createElement("tr");
    tr.dataset.row = r.id;
    tr.append(make("td", r.label || r.id), make("td", r.value));
    rows.append(tr);
  }
  const settings = $("settings"); settings.replaceChildren();
  if (s.settings.length === 0) settings.append(make("caption", "nothing stored yet"));
  for (const e of s.settings) {
    const tr = document.createElement("tr");
    tr.dataset.key = e.key;
    if (e.changed) tr.className = "changed";
    tr.append(make("td", e.key), make("td", e.value));
    settings.append(tr);
  }
  const notes = $("notifications"); notes.replaceChildren();
  for (const n of s.notifications) {
    const t = new Date(n.time);
    const li = make("li", "");
    li.append(make("code", n.name), " " + t.toLocaleTimeString() + "." + String(t.getMilliseconds()).padStart(3, "0"));
    notes.append(li);
  }
  const activity = $("activity"); activity.replaceChildren();
  for (const a of s.activity) activity.append(make("li", a));
  const dialog = $("dialog");
  dialog.hidden = !s.dialog;
  dialog.replaceChildren();
  if (s.dialog) {
    dialog.append(make("h2", "Dialog"), make("div", s.dialog.title));
    if (s.dialog.message) dialog.append(make("div", s.dialog.message));
    if (s.dialog.field !== undefined) dialog.append(make("div", "Field: \u201c" + s.dialog.field + "\u201d"));
    for (const b of s.dialog.buttons) {
      const button = make("button", b.title);
      button.type = "button";
      button.dataset.dialogButton = b.title;
      button.onclick = () => send({ type: "button", index: b.index });
      dialog.append(button);
    }
  }
}

async function refresh() {
  try {
    const r = await api("/api/state");
    if (!r.ok) { $("status").textContent = (await r.json()).error; return; }
    const t = await r.text();
    const s = JSON.parse(t);
    if (restarting) {
      if (s.device !== restarting) return;
      location.reload();
      return;
    }
    if (t !== stateText) { stateText = t; state = s; render(); }
    if (s.version !== shownVersion) {
      const p = await api("/api/screen.png");
      if (p.ok) {
        const url = URL.createObjectURL(await p.blob());
        const old = screenImg.src;
        await new Promise((done) => { screenImg.onload = done; screenImg.onerror = done; screenImg.src = url; });
        if (old) URL.revokeObjectURL(old);
        shownVersion = s.version;
        screenImg.dataset.version = String(s.version);
      }
    }
    $("status").textContent = s.pending ? "working\u2026" : "ready";
    $("status").dataset.settled = String(!s.pending && s.version === shownVersion);
  } catch (e) {
    $("status").textContent = restarting ? "restarting\u2026" : "cannot reach the server";
  }
}

async function poll() {
  await refresh();
  setTimeout(poll, 100);
}

function point(e) {
  const r = screenImg.getBoundingClientRect();
  const border = 10;
  const w = state ? state.screen.width : r.width, h = state ? state.screen.height : r.height;
  return { x: (e.clientX - r.left - border) * w / (r.width - 2 * border),
           y: (e.clientY - r.top - border) * h / (r.height - 2 * border) };
}

let pressed = false, lastMove = 0, pendingMove = null;
screenImg.addEventListener("pointerdown", (e) => {
  if (e.button !== 0) return;
  pressed = true;
  screenImg.setPointerCapture(e.pointerId);
  send({ type: "down", ...point(e) });
});
screenImg.addEventListener("pointermove", (e) => {
  if (!pressed) return;
  pendingMove = point(e);
  const now = performance.now();
  if (now - lastMove < 25) return;
  lastMove = now;
  send({ type: "move", ...pendingMove });
  pendingMove = null;
});
screenImg.addEventListener("pointerup", (e) => {
  if (!pressed) return;
  pressed = false;
  send({ type: "up", ...point(e) });
});

document.addEventListener("keydown", (e) => {
  if (!state || !state.dialog || e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.key === "Enter" || e.key === "Backspace" || e.key === "Escape") send({ type: "key", key: e.key });
  else if (e.key.length === 1) send({ type: "text", text: e.key });
  else return;
  e.preventDefault();
});

$("back").onclick = () => send({ type: "back" });
$("device").onchange = async (e) => {
  restarting = e.target.value;
  $("status").textContent = "restarting\u2026";
  await send({ type: "device", name: restarting });
};

poll();
</script>
</body>
</html>
)HTML";

// The page, carrying the session's token.
inline std::string simulatorPage(const std::string& token) {
  // Each call works on its own copy, since the page constant is a read-only view. The copy also
  // carries two numbers that must agree: the 10 pixel border in the style of #screen and the
  // border constant in point(), which takes it off both sides before scaling to the device's
  // points. On a 320 point wide screen the image box measures 340 pixels, so a click 170 pixels
  // from its left edge gives (170 - 10) * 320 / (340 - 20) = 160, the middle. Changing one of the
  // two alone would shift every tap.
  std::string html(kSimulatorPageHtml);
  // Must be spelled exactly as in the script's TOKEN line. The page has it once, and a second use
  // would stay unfilled, because the replacement below stops at the first.
  const std::string mark = "@TOKEN@";
  // The mark has to be present: without it find returns npos, and replace throws
  // std::out_of_range. The token lands between double quotes in the script and is not escaped, so
  // it must hold no quote, backslash or line break, nor anything that would close the script
  // element.
  html.replace(html.find(mark), mark.size(), token);
  // The result differs from the constant in that one place. It holds this session's token, so a
  // page that is still open from a session with another token keeps sending the old one until it
  // is reloaded, which is what refresh does once the chosen device answers.
  return html;
}

}  // namespace vl::app
