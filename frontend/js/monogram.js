// The tiled background: small gold motifs on a 128-unit tile, generated as an inline SVG
// and set on the root element as --mono-bg. The art tool imports it too, to write the motif files.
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

function round(v, places) {
  var f = Math.pow(10, places);
  return String(Math.round(v * f) / f);
}

// `blur` (px, optional) softens the tile inside the picture itself, with its neighbours drawn
// around it so the edges meet without a seam: the browser rasterises it once, where a CSS
// filter would be applied again at every repaint.
function svg(opacity, blur) {
  var o = opacity === undefined || opacity === null ? 0.13 : opacity;
  var defs = MOTIFS.map(function (m) {
    return '<path id="' + m.id + '" fill-rule="evenodd" clip-rule="evenodd" d="' + m.d + '"/>';
  }).join('');
  var uses = '';
  PLACEMENTS.forEach(function (placement) {
    var m = motif(placement[0]);
    var k = m.tile / m.size;
    placement[1].forEach(function (p) {
      uses += '<use xlink:href="#' + m.id + '" transform="translate(' + round(p[0], 2) + ' ' +
        round(p[1], 2) + ') scale(' + round(k, 4) + ') translate(' + round(-m.cx, 2) + ' ' +
        round(-m.cy, 2) + ')"/>';
    });
  });
  var head = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ' +
    'width="' + TILE + '" height="' + TILE + '" viewBox="0 0 ' + TILE + ' ' + TILE + '">';
  if (!blur) {
    return head + '<defs>' + defs + '</defs><g fill="' + FILL + '" fill-opacity="' + o + '">' +
      uses + '</g></svg>';
  }
  var around = '';
  [-TILE, 0, TILE].forEach(function (dx) {
    [-TILE, 0, TILE].forEach(function (dy) {
      around += '<g transform="translate(' + dx + ' ' + dy + ')">' + uses + '</g>';
    });
  });
  // The blur is worked out over the tile and the margin its radius reaches (three standard
  // deviations and a little), not over all nine copies: the same picture, a small share of
  // the pixels to blur in software.
  var reach = Math.ceil(3 * blur) + 3;
  var region = 'x="' + -reach + '" y="' + -reach + '" width="' + (TILE + 2 * reach) +
    '" height="' + (TILE + 2 * reach) + '"';
  return head + '<defs>' + defs + '<filter id="soft" filterUnits="userSpaceOnUse" ' + region + '>' +
    '<feGaussianBlur stdDeviation="' + blur + '"/></filter></defs>' +
    '<g filter="url(#soft)" fill="' + FILL + '" fill-opacity="' + o + '">' + around + '</g></svg>';
}

function tile(opacity, blur) {
  var uri = 'data:image/svg+xml,' +
    encodeURIComponent(svg(opacity, blur)).replace(/'/g, '%27').replace(/"/g, '%22');
  return 'url("' + uri + '")';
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

// The page's background, set on the root element for the style sheets.
function applyBackground() {
  // Faint: a pattern, not a picture, behind the cards.
  document.documentElement.style.setProperty('--mono-bg', tile(0.12));
  document.documentElement.style.setProperty('--mono-bg-soft', tile(0.12, 3));
}

export { svg, tile, motifSvg, MOTIFS, applyBackground };
