// The keyboard. Where a key goes depends on what the screen shows, so keys
// typed while it is not known yet (a tap that opens a dialog is on its way)
// wait for it, in order.
import { afterSending, send } from "./outbox.js";
import { known, sim } from "./state.js";

export function listenToKeys() {
  document.addEventListener("keydown", (e) => {
    if (!sim.state || e.ctrlKey || e.metaKey) return;
    const k = { key: e.key, alt: e.altKey };
    if (sim.heldKeys.length || !known()) {
      if (!(e.key === "Enter" || e.key === "Backspace" || e.key === "Escape" || e.key === "ArrowLeft" ||
            e.key.length === 1)) return;
      sim.heldKeys.push(k);
    } else if (!type(k)) {
      return;
    }
    e.preventDefault();
  });
  afterSending(typeHeld);
}

// Types the keys held back, as far as what the screen shows is known.
export function typeHeld() {
  while (sim.heldKeys.length && known()) type(sim.heldKeys.shift());
}

// Sends what a key does on the screen as the page knows it; false when it does nothing.
function type(k) {
  const s = sim.state;
  // With no dialog, Escape and Alt+Left go back a page, as the back button does.
  const goesBack = (k.key === "Escape" && !k.alt) || (k.key === "ArrowLeft" && k.alt);
  if (!s.dialog && goesBack && s.canGoBack && !s.presented) {
    send({ type: "back", via: k.key === "Escape" ? "Escape" : "Alt+Left" });
    return true;
  }
  if (!s.dialog || k.alt) return false;
  if (k.key === "Enter" || k.key === "Backspace" || k.key === "Escape") send({ type: "key", key: k.key });
  else if (k.key.length === 1) send({ type: "text", text: k.key });
  else return false;
  return true;
}
