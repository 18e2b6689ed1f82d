// The frame's and the cards' shadows as pictures, for a page painted on the CPU: a box shadow
// there is clipped out of its box's rounded outline and blurred over its whole reach at every
// paint (about half of the first word's frame); a picture laid around the box as a nine-part
// border image costs a few copies. Each picture is a ring around a box with the box's corners,
// left transparent inside, drawn at twice its CSS size so a page zoomed up to 2x stays sharp.
//
// Laid on an element (or its pseudo-element) as
//   border-image: <picture> SLICE / WIDTH px / OUTSET px
// which puts the picture OUTSET px beyond the element's box and its corners WIDTH px deep.
'use strict';

const { encodePng } = require('./png');
const { gaussianBlur } = require('./blur');
const { outsideRoundedRect } = require('./rounded');

const SCALE = 2;
const OUTSET = 20; // how far beyond its box a shadow may reach, CSS px
const WIDTH = 68; // a corner of the picture: the outset and the box's corner zone, CSS px
const SLICE = WIDTH * SCALE; // the same in the picture's own pixels
const STRETCH = 2; // the middle of each side, stretched along the box, CSS px
const SIDE = (2 * WIDTH + STRETCH) * SCALE;

// The picture is laid on the element's padding box; its border box is that grown by `border`
// px, with corners of `radius`. `layers`: CSS box shadows, the top one first, as CSS draws
// them: an outer one is cut away where the border box covers, an inset one stays inside the
// padding box.
const SHADOWS = {
  'shadow-frame.png': {
    radius: 26, border: 2,
    layers: [
      { y: 0, blur: 0, spread: 5, rgba: [23, 17, 11, 0.35] },
      { y: 4, blur: 10, spread: 0, rgba: [0, 0, 0, 0.35] },
    ],
  },
  'shadow-card.png': {
    radius: 14, border: 0,
    layers: [
      { y: 6, blur: 12, spread: 0, rgba: [0, 0, 0, 0.4] },
      { inset: true, y: 1, blur: 0, spread: 0, rgba: [255, 255, 255, 0.35] },
    ],
  },
  'shadow-type.png': {
    radius: 14, border: 1,
    layers: [
      { inset: true, y: 1, blur: 0, spread: 0, rgba: [255, 255, 255, 0.04] },
      { y: 4, blur: 8, spread: 0, rgba: [0, 0, 0, 0.3] },
    ],
  },
};

// Coverage (0..1) of each pixel by a rounded rectangle given in CSS px.
function roundedRect(box) {
  const cover = new Float64Array(SIDE * SIDE);
  for (let y = 0; y < SIDE; y++) {
    for (let x = 0; x < SIDE; x++) {
      const outside = outsideRoundedRect((x + 0.5) / SCALE, (y + 0.5) / SCALE, box);
      cover[y * SIDE + x] = Math.max(0, Math.min(1, 0.5 - outside * SCALE));
    }
  }
  return cover;
}

// The box grown by `by` px on every side (shrunk when negative), moved down by `y`.
function grown(box, by, y = 0) {
  return { left: box.left - by, right: box.right + by, top: box.top - by + y,
    bottom: box.bottom + by + y, radius: Math.max(0, box.radius + by) };
}

function drawShadow({ radius, border, layers }) {
  const end = SIDE / SCALE - OUTSET;
  const padding = { left: OUTSET, top: OUTSET, right: end, bottom: end, radius: Math.max(0, radius - border) };
  const borderBox = { ...grown(padding, border), radius };
  for (const { y, blur: b, spread } of layers) {
    // A CSS blur of b px reaches b px; the corner zone holds the outline's curve and that reach.
    if (border + Math.abs(y) + spread + b > OUTSET) throw new Error('a shadow reaches past the outset');
    if (border + radius + spread + Math.abs(y) + 1.5 * b > WIDTH - OUTSET) throw new Error('a corner past the slice');
  }
  const outside = roundedRect(borderBox).map((c) => 1 - c);
  const inside = roundedRect(padding);
  const rgba = new Float64Array(SIDE * SIDE * 4);
  for (const { inset, y, blur: b, spread, rgba: [r, g, bl, a] } of layers.slice().reverse()) {
    const shape = roundedRect(inset ? grown(padding, -spread, y) : grown(borderBox, spread, y));
    // CSS: a blur radius of b is a Gaussian of standard deviation b / 2.
    const alpha = gaussianBlur(shape, SIDE, (b / 2) * SCALE);
    for (let i = 0; i < SIDE * SIDE; i++) {
      const top = a * (inset ? (1 - alpha[i]) * inside[i] : alpha[i] * outside[i]);
      const under = rgba[i * 4 + 3];
      const out = top + under * (1 - top);
      if (out <= 0) continue;
      [r, g, bl].forEach((c, k) => {
        rgba[i * 4 + k] = ((c / 255) * top + rgba[i * 4 + k] * under * (1 - top)) / out;
      });
      rgba[i * 4 + 3] = out;
    }
  }
  return encodePng(SIDE, SIDE, rgba);
}

module.exports = { drawShadow, SHADOWS, SLICE, WIDTH, OUTSET };
