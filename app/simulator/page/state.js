// Everything the page keeps track of, in one object: what the server last
// said, what the screen shows, and the input still on its way.
export const sim = {
  // The session as shown: the stream's last state, with the version, frame and driving tab of its last message.
  state: null,
  // The last state the stream sent; a message whose state is unchanged comes without one.
  described: null,
  // The device chosen, while the session restarts on it.
  restarting: null,
  // The frame the screen shows.
  shownFrame: 0,
  // The scale the screen is shown at as last said to the server, in the display's pixels a point (see screen.js).
  screenScale: null,
  // The picture that came while another was being decoded (see screen.js).
  waiting: null,
  decoding: false,
  // The preview beside the device: the one shown, the one waiting while another is decoded, the room last said (see preview.js).
  preview: { shown: 0, waiting: null, decoding: false, room: null },
  // The event stream's, to end it (a new one starts with the whole picture).
  stream: null,
  // Events not yet answered, oldest first; `going` marks the one on its way.
  outbox: [],
  sending: false,
  // The newest version an answered event made: until the state shown has caught
  // up with it, what the screen shows (a dialog a tap opened) is not known yet.
  answered: 0,
  // An event that may change what the screen shows (any but typing into a field) was sent.
  changing: false,
  // Keys typed while what the screen shows was not known yet, in order.
  heldKeys: [],
  // Wheel steps gathered but not yet sent, and where the pointer was.
  wheel: { dy: 0, at: null, timer: null },
  // The pointer is down on the screen.
  pressed: false,
};

// Events not yet answered, wheel steps not yet sent included: whoever drives the
// page waits for none before reading the state.
export function inputsWaiting() {
  return sim.outbox.length + (sim.wheel.timer ? 1 : 0) + sim.heldKeys.length;
}

function current() {
  return sim.state && !sim.outbox.length && !sim.wheel.timer && sim.state.version >= sim.answered;
}

// Whether what the screen shows is known: no event that may change it is on its
// way, or the state shown has caught up with it.
export function known() {
  if (sim.changing && current()) sim.changing = false;
  return sim.state && !sim.changing;
}
