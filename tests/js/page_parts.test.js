'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createPage } = require('./support/page');

const plain = (v) => JSON.parse(JSON.stringify(v));

// A page module's exports, in a window whose timers are only recorded.
async function load(file) {
  const timers = [];
  const page = createPage({
    beforeScripts: (w) => {
      w.setTimeout = (fn, ms) => { timers.push({ fn, ms }); return timers.length; };
    },
  });
  return { timers, w: page.window, m: await page.importModule(file) };
}

test('without a 2D canvas there is no tutor, and nothing throws', async () => {
  const { m, w } = await load('frontend/js/avatar.js');
  const canvas = w.document.createElement('canvas');
  canvas.getContext = () => null;
  assert.equal(m.create(canvas), null);
});

test('the dot lattice: 1016 face dots, corners at distance 1', async () => {
  const { m } = await load('frontend/js/avatar.js');
  const { positions, radii } = m.lattice();
  assert.equal(radii.length, 1016);
  assert.equal(positions.length, 1016 * 3);
  assert.ok(Math.abs(Math.max(...radii) - 1) < 1e-12);
  assert.ok(Math.abs(Math.min(...radii) - 0.5774) < 0.01);
});

test('speaking follows the timeline and ends by its timer', async () => {
  const { m: avatar, timers } = await load('frontend/js/avatar.js');
  const m = avatar.createMotion();
  m.say([[0, 4], [0.12, 1], [0.24, 4], [0.36, 0]]);
  assert.equal(m.state, 'speak');
  assert.equal(timers.at(-1).ms, 610);
  assert.equal(m.envelope(), 0.12);
  for (let i = 0; i < 8; i++) m.step(0.016);   // t = 0.128
  assert.equal(m.envelope(), 1.0);
  m.setState('error');                         // shakes and tints, keeps speaking
  assert.equal(m.shake, 1);
  assert.equal(m.errT, 1);
  assert.equal(m.speaking, true);
  timers.at(-1).fn();
  assert.equal(m.speaking, false);
  assert.equal(m.state, 'error');              // changed meanwhile: not reset to idle

  m.say([]);
  assert.equal(timers.at(-1).ms, 700);
  assert.equal(m.envelope(), 0);
  timers.at(-1).fn();
  assert.equal(m.state, 'idle');
  m.say(null, 1234);
  assert.equal(timers.at(-1).ms, 1234);
});

test('key flickers take the maximum, not the sum; effects decay to zero', async () => {
  const { m: avatar } = await load('frontend/js/avatar.js');
  const m = avatar.createMotion();
  m.setViseme(0);
  m.setViseme(0);
  assert.equal(m.blipAmp, 0.265);
  m.setViseme(1);
  assert.equal(m.blipAmp, 0.55);
  m.setViseme(9);
  assert.equal(m.blipAmp, 0.55);
  m.setState('correct');
  for (let i = 0; i < 60; i++) m.step(0.016);
  assert.deepEqual([m.blipAmp, m.pulse], [0, 0]);
  const out = [0, 0, 0];
  m.errT = 1;
  m.colour(0.5, out);
  assert.deepEqual(out.map((v) => Math.round(v * 255)), [0xC0, 0x50, 0x4A]);
});

// A motif changed without its pictures drawn again (node tools/art/render.js) fails here.
test('the background tiles in the tree are the motifs as they are drawn now', async () => {
  const { m } = await load('frontend/js/monogram.js');
  const { drawTile, PAGE_TILES } = require('../../tools/art/tile');
  for (const [file, tile] of Object.entries(PAGE_TILES)) {
    const inTree = fs.readFileSync(path.join(__dirname, '..', '..', 'frontend', 'img', file));
    assert.ok(inTree.equals(drawTile(m, tile)), `${file} is out of date`);
  }
});

// A shadow changed in the art tool without its pictures drawn again, or laid with other
// measures than it was drawn for, fails here.
test('the shadow pictures are as drawn now and laid the way they were drawn', () => {
  const { drawShadow, SHADOWS, SLICE, WIDTH, OUTSET } = require('../../tools/art/shadow');
  const root = path.join(__dirname, '..', '..', 'frontend');
  for (const [file, shadow] of Object.entries(SHADOWS)) {
    const inTree = fs.readFileSync(path.join(root, 'img', file));
    assert.ok(inTree.equals(drawShadow(shadow)), `${file} is out of date`);
  }
  const layout = fs.readFileSync(path.join(root, 'css', 'layout.css'), 'utf8');
  const laid = /\.frame::after,\s*\.word-card::before,\s*\.type-card::before\s*\{([^}]*)\}/.exec(layout);
  assert.ok(laid, 'one rule lays the shadow pictures');
  assert.match(laid[1], new RegExp(`border-image-slice: ${SLICE};`));
  assert.match(laid[1], new RegExp(`border-image-width: ${WIDTH}px;`));
  assert.match(laid[1], new RegExp(`border-image-outset: ${OUTSET}px;`));
  const theme = fs.readFileSync(path.join(root, 'css', 'theme.css'), 'utf8');
  for (const file of Object.keys(SHADOWS)) assert.ok(theme.includes(`url("../img/${file}")`), `${file} is not used`);
});

test('a book cut into chapters says which one the learner is in', async () => {
  const { m } = await load('frontend/js/library.js');
  const cases = [
    [{ total: 120 }, 50, '第 1/3 章 · 本章 0/50'],
    [{ total: 120, learning: 3, young: 40, mastered: 57 }, 50, '第 3/3 章 · 本章 0/20'],
    [{ total: 120, learning: 12, mastered: 100 }, 50, '第 3/3 章 · 本章 12/20'],
    [{ total: 120, mastered: 120 }, 50, '3 章都学过了'],
    [{ total: 40, learning: 5 }, 50, ''], // one chapter is no chapters
    [{ total: 120, learning: 5 }, 0, ''], // chapters off
  ];
  for (const [book, size, line] of cases) assert.equal(m.chapterLine(book, size), line, JSON.stringify(book));
});

test('the tutor\'s loop: a letter typed rests its drift at once, never what moves fast', async () => {
  const frames = [];
  const page = createPage({
    beforeScripts: (w) => {
      w.requestAnimationFrame = (fn) => { frames.push(fn); return frames.length; };
    },
  });
  const { createFrameLoop } = await page.importModule('frontend/js/frame_loop.js');
  const run = () => { const fn = frames.shift(); if (fn) fn(page.window.performance.now()); };
  let fast = false;
  let drawn = 0;
  const loop = createFrameLoop(() => {}, () => { drawn++; }, null, () => fast);
  run();
  assert.equal(drawn, 1);
  // Drifting: the next frame is asked for after a timer; a letter cancels it.
  loop.hush();
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(frames.length, 0);
  assert.equal(loop.isResting(), true);

  // A frame already asked for draws nothing.
  loop.wake();
  loop.hush();
  run();
  assert.equal(drawn, 1);
  assert.equal(loop.isResting(), true);

  // A mouth moving or a shake fading goes on.
  fast = true;
  loop.wake();
  run();
  loop.hush();
  await new Promise((r) => setTimeout(r, 100)); // past its next frame, a fifteenth of a second
  run();
  assert.equal(drawn, 3);
  assert.equal(loop.isResting(), false);
});
