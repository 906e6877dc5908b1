// The preview beside the device: the lock screen or the music app as the
// settings file makes them, drawn by the server when what it shows changed
// and sent as the screen's pictures are; the buttons choose which, and the
// artwork is a sample or a PNG the user picks.
import { config } from "./config.js";
import { $ } from "./dom.js";
import { send, sendArtwork } from "./outbox.js";
import { paintInTurn } from "./screen.js";
import { sim } from "./state.js";

const canvas = $("preview");

// A new preview the stream sent, painted as the screen's pictures are.
export function paintPreview(picture) {
  paintInTurn(sim.preview, canvas, picture, (p) => "preview " + p.version, (p) => {
    sim.preview.shown = p.version;
    canvas.dataset.version = String(p.version);
    canvas.dataset.drawMs = p.drawMillis.toFixed(2);
    canvas.dataset.encodeMs = p.encodeMillis.toFixed(2);
  });
}

// The chosen screen's button is pressed, the artwork shown is chosen in the
// list (a picked file by its name, after the samples); what the drawing could
// not use is said under them.
export function renderPreview() {
  for (const name of ["lock", "music"])
    $("preview-" + name).setAttribute("aria-pressed", String(sim.state.preview === name));
  const shown = sim.state.artwork || { name: "", sample: true };
  const choices = (sim.state.artworks || []).map((n) => [n, n]);
  // A file chosen on the command line is named by its path: its last part is enough here.
  if (!shown.sample) choices.push(["", shown.name.split("/").pop() + " (a picture of yours)"]);
  const select = $("artwork");
  if (JSON.stringify([...select.options].map((o) => [o.value, o.text])) !== JSON.stringify(choices))
    select.replaceChildren(...choices.map(([value, label]) => Object.assign(new Option(label, value), { disabled: !value })));
  select.value = shown.sample ? shown.name : "";
  const warnings = $("preview-warnings");
  warnings.textContent = (sim.state.previewWarnings || []).map((w) => "warning: " + w).join("\n");
  warnings.hidden = !warnings.textContent;
}

// The server draws the preview at the size it is shown, in the display's
// pixels: the driving tab says what room the canvas has whenever that
// changes, once the resizing pauses (a tab that only watches may not send).
function sayRoom() {
  if (sim.state && String(sim.state.drivingTab) !== config.tab) return;
  const box = canvas.getBoundingClientRect(), k = window.devicePixelRatio || 1;
  const width = Math.round(box.width * k), height = Math.round(box.height * k);
  const said = sim.preview.room;
  if (width < 1 || height < 1 || (said && said.width === width && said.height === height)) return;
  sim.preview.room = { width, height };
  send({ type: "preview-size", width, height });
}

function showArtworkError(message) {
  const error = $("artwork-error");
  error.textContent = message ? "error: " + message : "";
  error.hidden = !message;
}

export function listenToPreview() {
  for (const name of ["lock", "music"]) $("preview-" + name).onclick = () => send({ type: "preview", name });
  let pause = null;
  new ResizeObserver(() => {
    clearTimeout(pause);
    pause = setTimeout(sayRoom, sim.preview.room ? 150 : 0);
  }).observe(canvas);
  $("artwork").onchange = async (e) => {
    showArtworkError("");
    showArtworkError(await send({ type: "artwork", name: e.target.value }));
  };
  // Refused (not a PNG, too large, damaged): said here, and the last artwork stays.
  $("artwork-file").onchange = async (e) => {
    const file = e.target.files[0];
    e.target.value = "";  // the same file picked again is a new choice
    if (!file) return;
    showArtworkError("");
    showArtworkError(await sendArtwork(file));
  };
}
