// Small helpers for building the page's panels.
export const $ = (id) => document.getElementById(id);

export function text(el, s) {
  el.textContent = s;
  return el;
}

export function make(tag, s) {
  return text(document.createElement(tag), s);
}
