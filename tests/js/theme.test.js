'use strict';

// The theme's text colours against the backgrounds they sit on: small labels must reach the
// usual 4.5:1 contrast floor.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const theme = fs.readFileSync(path.join(__dirname, '..', '..', 'frontend', 'css', 'theme.css'), 'utf8');
const token = (name) => new RegExp(`--${name}:\\s*(#[0-9A-Fa-f]{6});`).exec(theme)[1];

function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

test('text tokens reach 4.5:1 on the page and panel backgrounds', () => {
  for (const ink of ['ink-0', 'ink-1', 'ink-2', 'ink-3', 'gold']) {
    for (const bg of ['bg-0', 'bg-1', 'bg-panel-solid']) {
      const ratio = contrast(token(ink), token(bg));
      assert.ok(ratio >= 4.5, `--${ink} on --${bg}: ${ratio.toFixed(2)}:1`);
    }
  }
});
