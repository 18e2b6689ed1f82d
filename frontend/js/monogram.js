// The background's motifs: small gold shapes on a 128-unit tile. The art tool draws the page's
// tile pictures (img/tile.png, img/tile-soft.png) and the motif files from them.
var TILE = 128;
var FILL = '#C8B48C';

function num(v) { return String(Math.round(v * 1000) / 1000); }

function circle(cx, cy, r) {
  return 'M' + num(cx + r) + ' ' + num(cy) +
    'A' + num(r) + ' ' + num(r) + ' 0 1 0 ' + num(cx - r) + ' ' + num(cy) +
    'A' + num(r) + ' ' + num(r) + ' 0 1 0 ' + num(cx + r) + ' ' + num(cy) + 'Z';
}

function polygon(points) {
  return 'M' + points.map(function (p) { return num(p[0]) + ' ' + num(p[1]); }).join('L') + 'Z';
}

// Each motif: one even-odd path around (cx, cy); `size` is its longest side, `tile` the
// longest side it gets in the tile. The program's own: a quill (the vane cut by its shaft), the
// Q of its name, and a dot between them.
var MOTIFS = [
  { id: 'quill',
    d: 'M-13 13Q-15 -7 13 -15Q5 5 -13 13Z' +
      polygon([[-12.2, 11.4], [-11.4, 12.2], [9.4, -12.6], [8.6, -13.4]]) +
      polygon([[-17, 16], [-16, 17], [-11, 12], [-12, 11]]),
    cx: -2, cy: 1, size: 32, tile: 34 },
  { id: 'q',
    d: circle(0, 0, 12) + circle(0, 0, 8.6) + polygon([[3.5, 6.5], [6.5, 3.5], [15, 12], [12, 15]]),
    cx: 1.5, cy: 1.5, size: 27, tile: 26 },
  { id: 'dot', d: circle(0, 0, 3), cx: 0, cy: 0, size: 6, tile: 6 }
];

var PLACEMENTS = [
  ['quill', [[32, 32], [96, 96]]],
  ['q', [[96, 32], [32, 96]]],
  ['dot', [[0, 0], [128, 0], [0, 128], [128, 128], [64, 64]]]
];

function motif(id) {
  for (var i = 0; i < MOTIFS.length; i++) if (MOTIFS[i].id === id) return MOTIFS[i];
  return null;
}

// One motif on its own, filled, sized to its longest side (the served motif pictures).
function motifSvg(id) {
  var m = motif(id);
  var half = m.size / 2 + 1;
  var box = num(m.cx - half) + ' ' + num(m.cy - half) + ' ' + num(2 * half) + ' ' + num(2 * half);
  return '<svg xmlns="http://www.w3.org/2000/svg" width="' + num(2 * half) + '" height="' +
    num(2 * half) + '" viewBox="' + box + '"><path fill="' + FILL +
    '" fill-rule="evenodd" clip-rule="evenodd" d="' + m.d + '"/></svg>\n';
}

export { MOTIFS, PLACEMENTS, TILE, FILL, motif, motifSvg };
