#!/usr/bin/env node
// Draws the program's own artwork and writes it into the tree:
//   frontend/img/tutor.png           the tutor (the dot cube) as a 200 x 273 picture
//   frontend/img/motif-*.svg         the background motifs, one file each
//   frontend/img/tile*.png           the page's background tile, sharp and softened
//   frontend/img/shadow-*.png        the frame's and cards' shadows where the page is painted on the CPU
//   resources/icons/quillmere-N.png  the application icon in several sizes
// Deterministic: running it again gives identical files.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');
const { pathToFileURL } = require('node:url');

const { encodePng } = require('./png');
const { drawTile, PAGE_TILES } = require('./tile');
const { drawShadow, SHADOWS } = require('./shadow');
const { outsideRoundedRect } = require('./rounded');

// ---- drawing ----
const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
const BG = hex('#17110B');
const DIM = hex('#5A4A34');
const GOLD = hex('#C8B48C');
const HOT = hex('#F3ECDD');
const FRAME = hex('#B8935A');

function canvas(width, height, bg, alpha) {
  const px = new Float64Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    px.set([bg[0], bg[1], bg[2], alpha], i * 4);
  }
  return { width, height, px };
}

function ramp(u) {
  const [from, to, f] = u < 0.6 ? [DIM, GOLD, u / 0.6] : [GOLD, HOT, (u - 0.6) / 0.4];
  return from.map((v, c) => v + (to[c] - v) * f);
}

// Additive soft dot, the same falloff as the page's sprite.
function dot(img, cx, cy, radius, colour, strength) {
  const r = Math.ceil(radius);
  for (let y = Math.floor(cy - r); y <= cy + r; y++) {
    for (let x = Math.floor(cx - r); x <= cx + r; x++) {
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      const d = Math.hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (d >= 1) continue;
      const a = (d < 0.4 ? 1 - 0.15 * (d / 0.4) : 0.85 * (1 - (d - 0.4) / 0.6)) * strength;
      const i = (y * img.width + x) * 4;
      for (let c = 0; c < 3; c++) img.px[i + c] = Math.min(1, img.px[i + c] + colour[c] * a);
      img.px[i + 3] = Math.min(1, img.px[i + 3] + a);
    }
  }
}

// The tutor's dot cube, turned a little, in perspective, centred at (cx, cy).
function dotCube(img, cx, cy, scale, dotRadius, amp) {
  const n = 14;
  const edge = 2.7;
  const step = edge / (n - 1);
  const half = edge / 2;
  const maxR = half * Math.sqrt(3);
  const ry = 0.62;
  const rx = 0.42;
  const dots = [];
  for (let i = 0; i < n; i++) for (let j = 0; j < n; j++) for (let k = 0; k < n; k++) {
    if (!(i === 0 || j === 0 || k === 0 || i === n - 1 || j === n - 1 || k === n - 1)) continue;
    let x = -half + i * step;
    let y = -half + j * step;
    let z = -half + k * step;
    const r = Math.hypot(x, y, z) / maxR;
    [x, z] = [x * Math.cos(ry) + z * Math.sin(ry), -x * Math.sin(ry) + z * Math.cos(ry)];
    [y, z] = [y * Math.cos(rx) - z * Math.sin(rx), y * Math.sin(rx) + z * Math.cos(rx)];
    const p = 5.4 / (5.4 - z);
    const wave = 0.5 + 0.5 * Math.sin(r * Math.PI * 2 * 2.8 - 1.3);
    const u = Math.min(1, 0.13 + amp * (0.45 + 0.55 * wave));
    dots.push({ x: cx + x * p * scale, y: cy - y * p * scale, z, colour: ramp(u), size: dotRadius * p });
  }
  dots.sort((a, b) => a.z - b.z);
  for (const d of dots) dot(img, d.x, d.y, d.size, d.colour, 0.9);
}

function roundedFrame(img, inset, radius, width, colour) {
  const box = { left: inset, top: inset, right: img.width - inset, bottom: img.height - inset, radius };
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const d = outsideRoundedRect(x + 0.5, y + 0.5, box);
      const a = Math.max(0, Math.min(1, width / 2 + 0.5 - Math.abs(d)));
      if (a <= 0) continue;
      const i = (y * img.width + x) * 4;
      for (let c = 0; c < 3; c++) img.px[i + c] += (colour[c] - img.px[i + c]) * a;
    }
  }
}

// Outside the rounded square the icon is transparent.
function clipRounded(img, radius) {
  const box = { left: 0, top: 0, right: img.width, bottom: img.height, radius };
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      const d = outsideRoundedRect(x + 0.5, y + 0.5, box);
      img.px[(y * img.width + x) * 4 + 3] *= Math.max(0, Math.min(1, 0.5 - d));
    }
  }
}

function write(relative, data) {
  const file = path.join(ROOT, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, data);
  console.log(`${relative}: ${data.length} bytes`);
}

// The tutor picture.
{
  const img = canvas(200, 273, BG, 1);
  roundedFrame(img, 6, 18, 2, FRAME);
  dotCube(img, 100, 136, 30, 2.4, 0.55);
  write('frontend/img/tutor.png', encodePng(img.width, img.height, img.px));
}

// The icon: the cube on the window's dark ground inside a gold frame.
for (const size of [16, 24, 32, 48, 64, 128, 256]) {
  const img = canvas(size, size, BG, 1);
  if (size >= 32) roundedFrame(img, size * 0.06, size * 0.16, Math.max(1, size / 40), FRAME);
  dotCube(img, size / 2, size / 2, size * 0.14, Math.max(0.9, size / 100), 0.7);
  clipRounded(img, size * 0.2);
  write(`resources/icons/quillmere-${size}.png`, encodePng(size, size, img.px));
}

// The shadows of the frame and the cards.
for (const [file, shadow] of Object.entries(SHADOWS)) write(`frontend/img/${file}`, drawShadow(shadow));

// The background motifs as their own pictures.
const FILES = { quill: 'motif-quill.svg', q: 'motif-q.svg', dot: 'motif-dot.svg' };
import(pathToFileURL(path.join(ROOT, 'frontend/js/monogram.js')).href).then((monogram) => {
  for (const [id, file] of Object.entries(FILES)) write(`frontend/img/${file}`, monogram.motifSvg(id));
  for (const [file, tile] of Object.entries(PAGE_TILES)) write(`frontend/img/${file}`, drawTile(monogram, tile));
});
