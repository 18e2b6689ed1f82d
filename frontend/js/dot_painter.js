// Glowing dots in perspective on a 2D canvas. Each dot is a small sprite of its colour drawn
// beforehand at each whole-pixel size a dot can have, added unscaled at whole-pixel places onto
// the others in a buffer of the page's own, which is then put on the canvas in one call: no
// WebGL context, which under software GL cost tens of MiB, no resampling per dot, and none of
// the canvas's cost per drawing call, which with a thousand dots was most of a frame. A remote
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

// The atlas's pixels with their colours multiplied by their alpha, as 'lighter' adds them.
function premultiplied(canvas) {
  var pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  var out = new Uint8ClampedArray(pixels.length);
  for (var i = 0; i < pixels.length; i += 4) {
    var a = pixels[i + 3];
    out[i] = pixels[i] * a / 255;
    out[i + 1] = pixels[i + 1] * a / 255;
    out[i + 2] = pixels[i + 2] * a / 255;
    out[i + 3] = a;
  }
  return out;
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
  var sprites = null, atlasWidth = 0, sizes = [], cell = 0, smallest = 1;
  // Premultiplied sums, clamped as 'lighter' clamps; the picture put on the canvas; and the
  // box the last frame drew in, all that needs clearing and putting.
  var sums = null, picture = null;
  var box = { x0: 0, y0: 0, x1: 0, y1: 0 };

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
    var drawn = atlas(sizes, cell, shade, tint);
    atlasWidth = drawn.width;
    sprites = premultiplied(drawn);
    sums = new Uint8ClampedArray(width * height * 4);
    picture = g.createImageData(width, height);
    box = { x0: 0, y0: 0, x1: width, y1: height };
  }
  resize();

  function add(sx, sy, px, py) {
    // Clipped to the canvas: a shaken dot may reach past its edge.
    var left = Math.max(0, -px), top = Math.max(0, -py);
    var right = Math.min(cell, width - px), bottom = Math.min(cell, height - py);
    for (var row = top; row < bottom; row++) {
      var from = ((sy + row) * atlasWidth + sx + left) * 4;
      var to = ((py + row) * width + px + left) * 4;
      for (var n = (right - left) * 4; n > 0; n--) sums[to++] += sprites[from++];
    }
  }

  // Puts the box's sums on the canvas, their colours divided by alpha again as ImageData wants.
  function put(x0, y0, x1, y1) {
    var out = picture.data;
    for (var y = y0; y < y1; y++) {
      for (var j = (y * width + x0) * 4, end = (y * width + x1) * 4; j < end; j += 4) {
        var a = sums[j + 3];
        if (a === 0) {
          out[j + 3] = 0;
          continue;
        }
        var k = 255 / a;
        out[j] = sums[j] * k;
        out[j + 1] = sums[j + 1] * k;
        out[j + 2] = sums[j + 2] * k;
        out[j + 3] = a;
      }
    }
    g.putImageData(picture, 0, 0, x0, y0, x1 - x0, y1 - y0);
  }

  // One frame: the dots turned by `pitch` about x after `yaw` about y, scaled by `scale`,
  // moved by `shiftX`, seen from the camera on the z axis. `levels[i]` is dot i's level,
  // `tintAmount` in [0, 1] how far every dot leans toward the tint.
  function draw(levels, yaw, pitch, scale, shiftX, tintAmount) {
    for (var y = box.y0; y < box.y1; y++) sums.fill(0, (y * width + box.x0) * 4, (y * width + box.x1) * 4);
    var cy = Math.cos(yaw), sy = Math.sin(yaw), cp = Math.cos(pitch), sp = Math.sin(pitch);
    var tintRow = Math.round(Math.min(1, Math.max(0, tintAmount)) * (TINTS - 1)) * sizes.length;
    var halfW = width / 2, halfH = height / 2, last = sizes.length - 1, half = Math.floor(cell / 2);
    var x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (var i = 0; i < count; i++) {
      var x = positions[i * 3], y = positions[i * 3 + 1], z = positions[i * 3 + 2];
      var x1r = cy * x + sy * z;
      var z1 = -sy * x + cy * z;
      var y2 = cp * y - sp * z1;
      var z2 = sp * y + cp * z1;
      var depth = CAMERA_Z - scale * z2;
      var k = focal / depth;
      var s = Math.min(last, Math.max(0, Math.round(size * halfH / depth) - smallest));
      var col = Math.round(Math.min(1, Math.max(0, levels[i])) * (LEVELS - 1));
      var px = Math.round(halfW + (scale * x1r + shiftX) * k - half);
      var py = Math.round(halfH - scale * y2 * k - half);
      if (px >= width || py >= height || px + cell <= 0 || py + cell <= 0) continue;
      add(col * cell, (tintRow + s) * cell, px, py);
      x0 = Math.min(x0, px); y0 = Math.min(y0, py);
      x1 = Math.max(x1, px + cell); y1 = Math.max(y1, py + cell);
    }
    // What this frame drew and what the last one left: both are put, then this one is cleared.
    var now = { x0: Math.max(0, x0), y0: Math.max(0, y0), x1: Math.min(width, x1), y1: Math.min(height, y1) };
    var ux0 = Math.min(box.x0, now.x0), uy0 = Math.min(box.y0, now.y0);
    var ux1 = Math.max(box.x1, now.x1), uy1 = Math.max(box.y1, now.y1);
    if (ux1 > ux0 && uy1 > uy0) put(ux0, uy0, ux1, uy1);
    box = now.x1 > now.x0 ? now : { x0: 0, y0: 0, x1: 0, y1: 0 };
  }

  return { draw: draw, resize: resize };
}
