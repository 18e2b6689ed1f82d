// Glowing dots in perspective on a 2D canvas. Each dot is a small sprite of its colour drawn
// beforehand at each whole-pixel size a dot can have, copied unscaled to whole-pixel places and
// added onto the others ('lighter'): no WebGL context, which under software GL cost tens of
// MiB, and no resampling per dot, which costs the most when painting on the CPU. A remote
// display without GL keeps its tutor too.

var FOV = 38;     // degrees, vertical
var CAMERA_Z = 5.4;
var LEVELS = 32;  // shades along the ramp
var TINTS = 5;    // steps toward the tint

// Sprites of every shade (columns) for each tint step and each diameter in `sizes` (rows),
// in cells of `cell` px.
function atlas(sizes, cell, shade, tint) {
  var c = document.createElement('canvas');
  c.width = LEVELS * cell;
  c.height = TINTS * sizes.length * cell;
  var g = c.getContext('2d');
  var rgb = [0, 0, 0];
  // Centred on a pixel, at least a pixel in radius: the smallest dots are one bright pixel, as
  // a GL point is at its smallest, instead of a glow too faint to see.
  var centre = Math.floor(cell / 2) + 0.5;
  for (var t = 0; t < TINTS; t++) {
    for (var s = 0; s < sizes.length; s++) {
      var radius = Math.max(1, sizes[s] / 2);
      var y = (t * sizes.length + s) * cell + centre;
      for (var col = 0; col < LEVELS; col++) {
        shade(col / (LEVELS - 1), rgb);
        var css = [0, 1, 2].map(function (k) {
          return Math.round(255 * (rgb[k] + (tint[k] - rgb[k]) * (t / (TINTS - 1))));
        }).join(',');
        var x = col * cell + centre;
        var gradient = g.createRadialGradient(x, y, 0, x, y, radius);
        gradient.addColorStop(0, 'rgba(' + css + ',1)');
        gradient.addColorStop(0.4, 'rgba(' + css + ',0.85)');
        gradient.addColorStop(1, 'rgba(' + css + ',0)');
        g.fillStyle = gradient;
        g.fillRect(col * cell, y - centre, cell, cell);
      }
    }
  }
  return c;
}

// `positions` x, y, z per dot; a dot at depth z is `size` * half the canvas height / z across,
// as GL points are. `shade(level, out)` gives the colour of a level in [0, 1]; `tint` is mixed
// in by `draw`. `maxScale` is the largest scale `draw` is given.
export function createDotPainter(canvas, positions, size, shade, tint, maxScale) {
  var g = canvas.getContext('2d');
  if (!g) return null;
  var count = positions.length / 3;
  var reach = 0; // the farthest a dot is from the centre
  for (var i = 0; i < positions.length; i += 3) {
    reach = Math.max(reach, Math.hypot(positions[i], positions[i + 1], positions[i + 2]));
  }
  var width = 0, height = 0, focal = 0;
  var sprites = null, sizes = [], cell = 0, smallest = 1;

  function resize() {
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    var w = Math.round((canvas.clientWidth || 300) * ratio);
    var h = Math.round((canvas.clientHeight || 400) * ratio);
    if (w === width && h === height) return;
    canvas.width = width = w;
    canvas.height = height = h;
    focal = (height / 2) / Math.tan((FOV / 2) * Math.PI / 180);
    var most = Math.ceil(size * (height / 2) / (CAMERA_Z - reach * (maxScale || 1)));
    smallest = Math.max(1, Math.floor(size * (height / 2) / (CAMERA_Z + reach * (maxScale || 1))));
    sizes = [];
    for (var d = smallest; d <= most; d++) sizes.push(d);
    cell = most + 2;
    sprites = atlas(sizes, cell, shade, tint);
  }
  resize();

  // One frame: the dots turned by `pitch` about x after `yaw` about y, scaled by `scale`,
  // moved by `shiftX`, seen from the camera on the z axis. `levels[i]` is dot i's level,
  // `tintAmount` in [0, 1] how far every dot leans toward the tint.
  function draw(levels, yaw, pitch, scale, shiftX, tintAmount) {
    g.globalCompositeOperation = 'source-over';
    g.clearRect(0, 0, width, height);
    g.globalCompositeOperation = 'lighter';
    var cy = Math.cos(yaw), sy = Math.sin(yaw), cp = Math.cos(pitch), sp = Math.sin(pitch);
    var tintRow = Math.round(Math.min(1, Math.max(0, tintAmount)) * (TINTS - 1)) * sizes.length;
    var halfW = width / 2, halfH = height / 2, last = sizes.length - 1, half = Math.floor(cell / 2);
    for (var i = 0; i < count; i++) {
      var x = positions[i * 3], y = positions[i * 3 + 1], z = positions[i * 3 + 2];
      var x1 = cy * x + sy * z;
      var z1 = -sy * x + cy * z;
      var y2 = cp * y - sp * z1;
      var z2 = sp * y + cp * z1;
      var depth = CAMERA_Z - scale * z2;
      var k = focal / depth;
      var s = Math.min(last, Math.max(0, Math.round(size * halfH / depth) - smallest));
      var col = Math.round(Math.min(1, Math.max(0, levels[i])) * (LEVELS - 1));
      var px = Math.round(halfW + (scale * x1 + shiftX) * k - half);
      var py = Math.round(halfH - scale * y2 * k - half);
      g.drawImage(sprites, col * cell, (tintRow + s) * cell, cell, cell, px, py, cell, cell);
    }
  }

  return { draw: draw, resize: resize };
}
