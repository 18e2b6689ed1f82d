// A Gaussian blur of a square image of coverage values, one axis at a time. `wrap`: the edges
// wrap around (a tile that meets its neighbours); otherwise beyond them is empty.
'use strict';

function gaussianBlur(image, size, sigma, { wrap = false } = {}) {
  if (!sigma) return image;
  const reach = Math.ceil(3 * sigma);
  const kernel = [];
  for (let k = -reach; k <= reach; k++) kernel.push(Math.exp(-(k * k) / (2 * sigma * sigma)));
  const sum = kernel.reduce((a, b) => a + b, 0);
  const at = (v) => (wrap ? (v + size * 4) % size : v);
  const pass = (from, alongX) => {
    const to = new Float64Array(size * size);
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        let v = 0;
        for (let k = -reach; k <= reach; k++) {
          const xx = alongX ? at(x + k) : x;
          const yy = alongX ? y : at(y + k);
          if (xx >= 0 && yy >= 0 && xx < size && yy < size) v += from[yy * size + xx] * kernel[k + reach];
        }
        to[y * size + x] = v / sum;
      }
    }
    return to;
  };
  return pass(pass(image, true), false);
}

module.exports = { gaussianBlur };
