// Helpers every view shares.
export const $ = (id) => document.getElementById(id);
export const round = (x) => Math.floor(x + 0.5);
