// The page's background tile as a picture: the motifs of monogram.js at their placements,
// filled even-odd, optionally softened by a Gaussian blur that wraps around the tile's edges so
// that tiles meet without a seam. The page shows the tile at 160 CSS px; it is drawn at twice
// that, so a page zoomed up to 2x still gets one pixel of picture per pixel of screen.
'use strict';

const { encodePng } = require('./png');
const { gaussianBlur } = require('./blur');

const PIXELS = 320;
const SUBROWS = 16; // samples per pixel row, for the edges' coverage

// The outline of one motif's path as closed polygons. monogram.js writes M, L, Q, A and Z;
// its arcs are half circles (a circle is two of them).
function polygonsOf(d) {
  const tokens = d.match(/[MLQAZ]|-?(?:\d+\.?\d*|\.\d+)/g);
  const polygons = [];
  let current = null;
  let at = [0, 0];
  let i = 0;
  const num = () => Number(tokens[i++]);
  while (i < tokens.length) {
    const op = tokens[i++];
    if (op === 'M') {
      at = [num(), num()];
      current = [at];
      polygons.push(current);
    } else if (op === 'L') {
      at = [num(), num()];
      current.push(at);
    } else if (op === 'Q') {
      const c = [num(), num()];
      const end = [num(), num()];
      for (let s = 1; s <= 16; s++) {
        const t = s / 16;
        const u = 1 - t;
        current.push([u * u * at[0] + 2 * u * t * c[0] + t * t * end[0],
          u * u * at[1] + 2 * u * t * c[1] + t * t * end[1]]);
      }
      at = end;
    } else if (op === 'A') {
      const r = num();
      num(); num(); num(); // ry, rotation and the large-arc flag: a half circle has no choice
      const sweep = num();
      const end = [num(), num()];
      const centre = [(at[0] + end[0]) / 2, (at[1] + end[1]) / 2];
      if (Math.abs(Math.hypot(end[0] - at[0], end[1] - at[1]) - 2 * r) > 1e-6) {
        throw new Error(`only half circles are drawn: ${d}`);
      }
      const from = Math.atan2(at[1] - centre[1], at[0] - centre[0]);
      const turn = sweep ? Math.PI : -Math.PI;
      for (let s = 1; s <= 48; s++) {
        const a = from + turn * s / 48;
        current.push([centre[0] + r * Math.cos(a), centre[1] + r * Math.sin(a)]);
      }
      at = end;
    } else if (op !== 'Z') {
      throw new Error(`unknown path command ${op}`);
    }
  }
  return polygons;
}

// Coverage (0..1) of each pixel by the polygons under the even-odd rule.
function coverage(polygons, size) {
  const cover = new Float64Array(size * size);
  const edges = [];
  for (const polygon of polygons) {
    for (let k = 0; k < polygon.length; k++) {
      const a = polygon[k];
      const b = polygon[(k + 1) % polygon.length];
      if (a[1] !== b[1]) edges.push([a, b]);
    }
  }
  for (let row = 0; row < size * SUBROWS; row++) {
    const y = (row + 0.5) / SUBROWS;
    const xs = [];
    for (const [a, b] of edges) {
      if ((a[1] <= y) === (b[1] <= y)) continue;
      xs.push(a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]));
    }
    xs.sort((p, q) => p - q);
    const line = Math.floor(row / SUBROWS) * size;
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const left = Math.max(0, xs[k]);
      const right = Math.min(size, xs[k + 1]);
      for (let x = Math.floor(left); x < right; x++) {
        const span = Math.min(right, x + 1) - Math.max(left, x);
        if (span > 0) cover[line + x] += span / SUBROWS;
      }
    }
  }
  return cover;
}

// `monogram`: frontend/js/monogram.js; `opacity` of each motif's fill; `blur` in tile units.
function drawTile(monogram, { opacity, blur }) {
  const scale = PIXELS / monogram.TILE;
  let alpha = new Float64Array(PIXELS * PIXELS);
  for (const [id, spots] of monogram.PLACEMENTS) {
    const m = monogram.motif(id);
    const k = m.tile / m.size;
    const outline = polygonsOf(m.d);
    for (const [px, py] of spots) {
      const placed = outline.map((polygon) => polygon.map(([x, y]) =>
        [((x - m.cx) * k + px) * scale, ((y - m.cy) * k + py) * scale]));
      const cover = coverage(placed, PIXELS);
      for (let i = 0; i < alpha.length; i++) {
        const a = opacity * Math.min(1, cover[i]);
        alpha[i] += a * (1 - alpha[i]);
      }
    }
  }
  alpha = gaussianBlur(alpha, PIXELS, blur * scale, { wrap: true });
  const fill = [1, 3, 5].map((at) => parseInt(monogram.FILL.slice(at, at + 2), 16) / 255);
  const rgba = new Float64Array(PIXELS * PIXELS * 4);
  for (let i = 0; i < alpha.length; i++) rgba.set([fill[0], fill[1], fill[2], alpha[i]], i * 4);
  return encodePng(PIXELS, PIXELS, rgba);
}

// The page's two: the pattern behind everything, and the same softened behind the frame.
const PAGE_TILES = {
  'tile.png': { opacity: 0.12, blur: 0 },
  'tile-soft.png': { opacity: 0.12, blur: 3 },
};

module.exports = { drawTile, PAGE_TILES, PIXELS };
