// What the server wrote into the page for this tab: the session's token, the
// tab's number (the newest tab drives) and the screen's geometry, in CSS
// pixels: the border drawn round the screen, the margin kept below it, and
// the smallest scale it is shown at in a window too short for it.
const written = JSON.parse(document.getElementById("config").textContent);

export const config = Object.freeze({ token: written.token, tab: String(written.tab),
                                      screen: Object.freeze({ ...written.screen }) });
