// Helpers every view shares.
export const $ = (id) => document.getElementById(id);
export const round = (x) => Math.floor(x + 0.5);

// Writes `text` only where it differs: a text written again is laid out and painted again.
export function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

// An element holding `text` (never markup), with a class when given.
export function textElement(tag, text, className) {
  const el = document.createElement(tag);
  el.textContent = text;
  if (className) el.className = className;
  return el;
}
