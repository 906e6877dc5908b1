// The panels beside the screen, built from the session's state: the controls,
// the page's rows, the settings file, what happened, the dialog, the
// notifications, and the status line.
import { config } from "./config.js";
import { $, make, text } from "./dom.js";
import { send } from "./outbox.js";
import { sim } from "./state.js";

export function render() {
  const s = sim.state;
  const select = $("device");
  if (select.options.length === 0)
    for (const d of s.devices) select.append(new Option(d, d));
  select.value = s.device;
  $("back").disabled = !s.canGoBack || !!s.dialog;
  $("rotate").setAttribute("aria-label", "Rotate to " + (s.orientation === "landscape" ? "portrait" : "landscape"));
  text($("page"), s.title ? s.title + " \u2014 " + s.page : s.page);
  renderRows(s.rows);
  renderSettings(s);
  const activity = $("activity");
  activity.replaceChildren();
  for (const a of s.activity) {
    const li = make("li", a);
    // Where the device changed, the history goes on under a mark.
    if (a.startsWith("Changed the device to ")) li.className = "device-changed";
    activity.append(li);
  }
  renderDialog(s.dialog);
}

function renderRows(rows) {
  const table = $("rows");
  table.replaceChildren();
  for (const r of rows) {
    const tr = document.createElement("tr");
    tr.dataset.row = r.id;
    // A group shows its title, or nothing: its id is the pane's own name.
    if (r.cell === "PSGroupCell") tr.className = "group";
    tr.append(make("td", r.cell === "PSGroupCell" ? r.label : r.label || r.id), make("td", r.value));
    table.append(tr);
  }
}

function renderSettings(s) {
  const table = $("settings");
  table.replaceChildren();
  // A table holds one caption: files that cannot be read share it, a line each.
  const unreadable = s.unreadableSettings || [];
  if (unreadable.length) {
    const warning = make("caption", unreadable.map((why) => why + "; the rows show their defaults").join("\n"));
    warning.className = "unreadable";
    table.append(warning);
  } else if (s.settings.length === 0) {
    table.append(make("caption", "nothing stored yet"));
  }
  for (const e of s.settings) {
    const tr = document.createElement("tr");
    tr.dataset.key = e.key;
    if (e.changed) tr.className = "changed";
    tr.append(make("td", e.key), make("td", e.value));
    table.append(tr);
  }
}

function renderDialog(d) {
  const dialog = $("dialog");
  dialog.hidden = !d;
  dialog.replaceChildren();
  if (!d) return;
  dialog.append(make("h2", "Dialog"), make("div", d.title));
  if (d.message) dialog.append(make("div", d.message));
  if (d.field !== undefined) dialog.append(make("div", "Field: \u201c" + d.field + "\u201d"));
  for (const b of d.buttons) {
    const button = make("button", b.title);
    button.type = "button";
    button.dataset.dialogButton = b.title;
    button.onclick = () => send({ type: "button", index: b.index });
    dialog.append(button);
  }
}

// The log is long after a while: it is built again only when the stream sends it anew.
export function renderNotifications(list) {
  const notes = $("notifications");
  notes.replaceChildren();
  const two = (v) => String(v).padStart(2, "0");
  for (const n of list) {
    const t = new Date(n.time);
    const li = make("li", "");
    li.append(make("code", n.name), " " + two(t.getHours()) + ":" + two(t.getMinutes()) + ":" + two(t.getSeconds()) +
              "." + String(t.getMilliseconds()).padStart(3, "0"));
    const changes = n.changes && n.changes.length ? n.changes : ["(no setting changed since the last notification)"];
    for (const c of changes) {
      const line = make("span", c);
      line.className = "changes";
      li.append(line);
    }
    notes.append(li);
  }
}

export function showStatus() {
  const s = sim.state;
  const watching = String(s.drivingTab) !== config.tab;
  // A failed save, or a settings file kept aside, is shown at once, in the command line's words.
  const failure = s.saveError ? "error: " + s.saveError : "";
  // A pane file edited while serving that no longer reads: the page stays as it was until it does.
  const reload = (s.reloadErrors || []).map((why) => "error: " + why).join("\n");
  const banner = [failure || (s.setAside ? "warning: " + s.setAside : ""), reload].filter(Boolean).join("\n");
  $("banner").hidden = !banner;
  $("banner").textContent = banner;
  $("status").textContent = failure ? failure
                          : watching ? "watching: a newer tab drives (reload to drive here)"
                          : s.pending ? "working\u2026" : "ready";
  $("status").dataset.settled = String(!s.pending && s.frame <= sim.shownFrame);
}
