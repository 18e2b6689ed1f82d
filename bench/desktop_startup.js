#!/usr/bin/env node
// What the real program costs on the desktop, beside a floor measured the same way in the same
// run: bench/blank_webview (a window of the same size with a blank web view), painting the way
// the program paints (the same choice of path, by the same code), and once more on WebKitGTK's
// default GL compositing, so the ratio can be read against either.
//   1. start-up: process start to the first word painted / to the blank page painted (median
//      of 11; both found the same way: a task after the next animation frame); the program's
//      first start (its welcome follows the word) and a returning learner's start
//      (a progress file of an earlier start)
//   2. memory: PSS of all the processes 12 s after start; CPU-seconds of all of them in the
//      first 15 s after start
//   3. idle CPU: % of one core over 20 s, once 10 s have passed without input; once from the
//      start, once after typing two letters of a word (its clock ticking, sound on)
//   4-5. keystroke to letter shown, inside the page: median and 99th percentile of 200 keys, to
//        the end of the frame that shows it (and to that frame's start); the floor typed into
//        the same way (blank_webview --keys: one line of text)
//   6. real key to its pixels: each letter sent through the X server (XTEST) and the screen
//      read back until the typing line changes (build/bench/key_to_pixels), median and 99th
//      percentile, beside the word-card floor
//   7. CPU while typing: % of one core over 15 s of real keys sent through the X server
//      (xdotool, XTEST) a key every 135 ms, the word's own letters; beside the floor typed
//      into the same way (blank_webview --card: a word card and a typing line)
// Each start waits until every process of the one before has gone; the program's and the
// floors' starts are taken in turn.
// Prints figures; asserts nothing. Run after a build: node bench/desktop_startup.js
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const d = require('../tests/desktop/support/desktop');

const FLOOR = path.join(d.ROOT, 'build', 'bench', 'blank_webview');
// The floor on the program's paint path, and on WebKitGTK's default.
const FLOOR_ARGS = { floor: [], 'floor-gl': ['--gl'] };
// Starts of each, taken in turn: on a shared machine a median of a few moves by tens of ms.
const STARTS = 11;
const TICK = 100; // clock ticks per second on Linux (getconf CLK_TCK)
// What an earlier start leaves: with it, the start is no first start and opens no welcome.
const EARLIER_PROGRESS = { version: 1, settings: { lastBook: 'cet6' }, words: {}, books: {} };

// Every process started with the marker in its environment: the program and its web processes.
function marked(marker) {
  return d.processesWith(`QM_BENCH=${marker}`);
}

function pssKiB(pids) {
  return pids.reduce((sum, pid) => {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      return sum + (m ? Number(m[1]) : 0);
    } catch {
      return sum;
    }
  }, 0);
}

function cpuTicks(pids) {
  return pids.reduce((sum, pid) => {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      return sum + Number(fields[11]) + Number(fields[12]); // utime, stime (fields 14 and 15)
    } catch {
      return sum;
    }
  }, 0);
}

// Starts `command` with a marker; resolves with the milliseconds to `ready()` and a stop.
async function start(command, args, env, ready) {
  const marker = `${process.pid}-${Math.random().toString(36).slice(2)}`;
  const t0 = process.hrtime.bigint();
  const child = spawn(command, args, { env: { ...env, QM_BENCH: marker }, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (b) => { out += b; });
  await d.waitFor(() => ready(out), { interval: 5, timeout: 60000, what: `${path.basename(command)} ready` });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  return {
    ms,
    output: () => out,
    pids: () => marked(marker),
    async stop() {
      await d.stopChild(child);
      await d.waitFor(() => marked(marker).length === 0, { interval: 20, timeout: 20000, what: 'its processes to end' });
    },
  };
}

// One home for each program, kept across its starts (as a learner's is).
function starter(display, which) {
  const home = d.makeHome();
  if (which === 'returning') {
    fs.mkdirSync(path.dirname(home.progressFile), { recursive: true });
    fs.writeFileSync(home.progressFile, JSON.stringify(EARLIER_PROGRESS));
  }
  const env = { ...home.env, DISPLAY: display };
  // Each start reads only what it added to the boot log.
  const logSize = () => (fs.existsSync(home.bootLog) ? fs.statSync(home.bootLog).size : 0);
  const shown = (from) => fs.existsSync(home.bootLog) &&
    fs.readFileSync(home.bootLog, 'utf8').slice(from).includes('first word shown\r\n');
  const run = which === 'program' || which === 'returning'
    ? () => { const from = logSize(); return start(d.PROGRAM, [], env, () => shown(from)); }
    : () => start(FLOOR, FLOOR_ARGS[which], env, (out) => out.includes('shown'));
  return { run, remove: () => home.remove() };
}

// Start-up, the program's and the floor's starts taken in turn, so that a machine that slows
// down or speeds up meanwhile weighs on both alike.
async function startups(display) {
  const out = { program: [], returning: [], floor: [], 'floor-gl': [] };
  const starters = {};
  for (const which of Object.keys(out)) starters[which] = starter(display, which);
  for (let i = 0; i < STARTS; i++) {
    for (const which of Object.keys(out)) {
      const p = await starters[which].run();
      out[which].push(p.ms);
      await p.stop();
    }
  }
  for (const s of Object.values(starters)) await s.remove();
  for (const times of Object.values(out)) times.sort((a, b) => a - b);
  return out;
}

async function measure(display, which) {
  const s = starter(display, which);
  const p = await s.run();
  await d.sleep(12000 - p.ms);
  const memory = pssKiB(p.pids());
  await d.sleep(3000);
  // From the start: every process is counted from its own start, which came after it.
  const firstSeconds = cpuTicks(p.pids()) / TICK;
  // No input at all: the tutor arrives just after the first word and rests soon after; the
  // idle count starts 15 s after the first word.
  await d.sleep(Math.max(0, p.ms + 15000 - 15000));
  const before = cpuTicks(p.pids());
  await d.sleep(20000);
  const idle = (cpuTicks(p.pids()) - before) / TICK / 20 * 100;
  await p.stop();
  await s.remove();
  return { memoryMiB: memory / 1024, idlePercent: idle, firstSeconds };
}

// The learner types two letters of the word and thinks: the word's clock goes on ticking, the
// tones have played. Keys go through the window as a learner's do (WebDriver's key actions).
async function idleOnWord(display) {
  const home = d.makeHome();
  const marker = `${process.pid}-${Date.now()}-thinking`;
  const server = await d.startDriver({ ...home.env, DISPLAY: display, QM_BENCH: marker });
  const driver = await d.openProgram(server.url);
  const word = () => driver.executeScript("return document.getElementById('wordText').textContent");
  await d.waitFor(async () => (await word()) !== '—');
  const spelling = await word();
  await driver.actions().sendKeys(spelling.slice(0, 2)).perform();
  await d.waitFor(async () => (await driver.executeScript("return document.getElementById('typedText').textContent")).length === 2,
    { what: 'two letters typed' });
  await d.sleep(12000);
  // The driver carries the marker too; only the program's processes count.
  const pids = marked(marker).filter((pid) => !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebDriver'));
  const before = cpuTicks(pids);
  await d.sleep(20000);
  const percent = (cpuTicks(pids) - before) / TICK / 20 * 100;
  await driver.quit();
  server.stop();
  await home.remove();
  return percent;
}

// Keystroke to letter shown, measured by the page: from dispatching the key to the end of the
// next frame's rendering (a task queued from that frame's animation callback runs after it),
// and to that frame's start (its animation callback).
async function keystrokes(display) {
  const home = d.makeHome();
  const server = await d.startDriver({ ...home.env, DISPLAY: display });
  const driver = await d.openProgram(server.url);
  await d.waitFor(async () => (await driver.executeScript("return document.getElementById('wordText').textContent")) !== '—');
  await driver.manage().setTimeouts({ script: 300000 });
  const samples = await driver.executeAsyncScript(`
    const done = arguments[0];
    const word = { id: 'x', spelling: 'abcdefghijklmnopqrstuvwxy', meaning: '', slot: 0 };
    const samples = [];
    let fresh = true;
    let typing = null;
    let showing = null;
    // The page's own module instances: the judge it types with and the word it shows.
    Promise.all([import('./js/typing.js'), import('./js/state.js')]).then(([t, s]) => {
      typing = t.typing;
      showing = s.showing;
      one();
    });
    function one() {
      if (samples.length >= 200) return done(samples);
      if (fresh || !typing.active || typing.typed.length >= word.spelling.length - 1) {
        fresh = false;
        showing(word);
        typing.load(word);
      }
      const letter = word.spelling[typing.typed.length];
      const t0 = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: letter, bubbles: true, cancelable: true }));
      if (document.getElementById('typedText').textContent.slice(-1) !== letter) return done(['not shown']);
      requestAnimationFrame(() => {
        const begun = performance.now() - t0;
        setTimeout(() => { samples.push([begun, performance.now() - t0]); setTimeout(one, 20); }, 0);
      });
    }`);
  const frameUs = await driver.executeAsyncScript(`
    const done = arguments[0];
    Promise.all([import('./js/avatar.js'), import('./js/dot_painter.js')]).then(([avatar, dots]) => {
      const m = avatar.createMotion();
      const { positions, radii } = avatar.lattice();
      const canvas = document.getElementById('avatarCanvas');
      const painter = dots.createDotPainter(canvas, positions, 0.085, (u, out) => out.fill(u), [1, 0, 0], 1.16);
      const levels = new Float32Array(radii.length);
      const t = performance.now();
      for (let f = 0; f < 500; f++) {
        m.step(0.016);
        for (let i = 0; i < radii.length; i++) levels[i] = m.level(radii[i]);
        painter.draw(levels, 0.28 * m.t, 0.1, 1, 0, 0);
      }
      canvas.getContext('2d').getImageData(0, 0, 1, 1); // the drawing done, not only queued
      done((performance.now() - t) / 500 * 1000);
    });`);
  await driver.quit();
  server.stop();
  await home.remove();
  if (!Array.isArray(samples[0])) throw new Error('the letters did not appear');
  const figures = (k) => {
    const v = samples.map((s) => s[k]).sort((a, b) => a - b);
    return { median: v[99], p99: v[197] };
  };
  return { begun: figures(0), rendered: figures(1), frameUs };
}

// The floor typed into the same way: a line of text in a blank web view.
async function floorKeystrokes(display, which) {
  const home = d.makeHome();
  const line = (out) => /^keys (.*)\n/m.exec(out); // the whole line, however it arrives
  const p = await start(FLOOR, ['--keys', ...FLOOR_ARGS[which]], { ...home.env, DISPLAY: display }, (out) => line(out) !== null);
  const figures = JSON.parse(line(p.output())[1]);
  await p.stop();
  await home.remove();
  return figures;
}

// Real keys through the X server, a key every KEY_MS, for TYPING_S seconds: the program is
// typed the word on screen, letter by letter (read through WebDriver between words).
const KEY_MS = 135;
const TYPING_S = 15;
// xdotool sends a key every half of its --delay (20 keys at --delay 270 take 2.7 s): twice
// KEY_MS gives a key every KEY_MS, as the figures say.
function xkeys(display, letters) {
  execFileSync('xdotool', ['type', '--delay', String(2 * KEY_MS), letters], { env: { ...process.env, DISPLAY: display } });
}
// 跟写: every word is shown, so the benchmark can type it (a recall hides the spelling).
function copyMode(driver) {
  return driver.executeScript(
    "const m = document.getElementById('setMode'); m.value = 'copy'; m.dispatchEvent(new Event('change'));");
}

function pointInto(display) {
  execFileSync('xdotool', ['mousemove', '400', '300'], { env: { ...process.env, DISPLAY: display } });
}

// The program ready to be typed into, in 跟写, past the start's own work: `use` gets the
// session, a reader of an element's text, the letters of the word on screen still to type,
// and the marker its processes carry; then it is stopped and its home removed.
async function typingSession(display, use) {
  const home = d.makeHome();
  const marker = `${process.pid}-${Date.now()}-typing`;
  const server = await d.startDriver({ ...home.env, DISPLAY: display, QM_BENCH: marker });
  const driver = await d.openProgram(server.url);
  try {
    const read = (id) => driver.executeScript(`return document.getElementById('${id}').textContent`);
    const untyped = async () => {
      const word = (await read('wordText')).replace(/[^a-z]/gi, '');
      return word.slice((await read('typedText')).length);
    };
    await d.waitFor(async () => (await read('wordText')) !== '—');
    await copyMode(driver);
    await d.sleep(5000);
    pointInto(display);
    return await use({ driver, untyped, marker });
  } finally {
    await driver.quit();
    server.stop();
    await home.remove();
  }
}

function typingCpu(display) {
  return typingSession(display, async ({ untyped, marker }) => {
    const pids = marked(marker).filter((pid) => !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebDriver'));
    const before = cpuTicks(pids);
    const t0 = Date.now();
    let keys = 0;
    while (Date.now() - t0 < TYPING_S * 1000) {
      const left = Math.max(1, Math.floor((TYPING_S * 1000 - (Date.now() - t0)) / KEY_MS));
      const rest = (await untyped()).slice(0, left);
      if (!rest) { await d.sleep(KEY_MS); continue; }
      xkeys(display, rest);
      keys += rest.length;
    }
    const seconds = (Date.now() - t0) / 1000;
    return { percent: (cpuTicks(pids) - before) / TICK / seconds * 100, keys, seconds };
  });
}

const KEY_TO_PIXELS = path.join(d.ROOT, 'build', 'bench', 'key_to_pixels');

// The screen position of the window of process `pid`.
function windowOrigin(display, pid) {
  const env = { ...process.env, DISPLAY: display };
  const ids = execFileSync('xdotool', ['search', '--pid', String(pid)], { env, encoding: 'utf8' }).trim().split('\n');
  for (const id of ids.reverse()) {
    const g = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { env, encoding: 'utf8' });
    const v = Object.fromEntries(g.trim().split('\n').map((l) => l.split('=')));
    if (Number(v.WIDTH) > 300) return { x: Number(v.X), y: Number(v.Y) };
  }
  throw new Error('no window of ' + pid);
}

function keySamples(display, box, letters) {
  const out = execFileSync(KEY_TO_PIXELS, [box.x, box.y, box.w, box.h, letters, '150'].map(String),
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  return out.trim().split(' ').slice(1).map(Number);
}

const figuresOf = (samples) => {
  const v = samples.slice().sort((a, b) => a - b);
  return { median: v[Math.floor(v.length / 2)], p99: v[Math.min(v.length - 1, Math.floor(v.length * 0.99))], n: v.length };
};

function realKeys(display) {
  return typingSession(display, async ({ driver, untyped, marker }) => {
    const program = marked(marker).find((pid) => fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(d.PROGRAM));
    const origin = windowOrigin(display, program);
    const rect = await driver.executeScript(
      "const r = document.querySelector('.typed-line').getBoundingClientRect(); return [r.x, r.y, r.width, r.height];");
    const box = { x: origin.x + Math.round(rect[0]), y: origin.y + Math.round(rect[1]), w: Math.round(rect[2]), h: Math.round(rect[3]) };
    const samples = [];
    for (let tries = 0; samples.length < 100 && tries < 300; tries++) {
      const rest = await untyped();
      if (!rest) { await d.sleep(200); continue; }
      samples.push(...keySamples(display, box, rest));
    }
    return figuresOf(samples);
  });
}

async function floorRealKeys(display) {
  const home = d.makeHome();
  const rectLine = (out) => /shown rect (\d+) (\d+) (\d+) (\d+)/.exec(out);
  const p = await start(FLOOR, ['--card'], { ...home.env, DISPLAY: display }, (out) => rectLine(out) !== null);
  await d.sleep(2000);
  const [, x, y, w, h] = rectLine(p.output()).map(Number);
  const origin = windowOrigin(display, p.pids().find((pid) => fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(FLOOR)));
  pointInto(display);
  const samples = keySamples(display, { x: origin.x + x, y: origin.y + y, w, h }, 'abandonment'.repeat(10).slice(0, 100));
  await p.stop();
  await home.remove();
  return figuresOf(samples);
}

async function floorTypingCpu(display) {
  const home = d.makeHome();
  const p = await start(FLOOR, ['--card'], { ...home.env, DISPLAY: display }, (out) => out.includes('shown'));
  await d.sleep(3000);
  pointInto(display);
  const before = cpuTicks(p.pids());
  const t0 = Date.now();
  const letters = 'abandonment'.repeat(20).slice(0, Math.floor(TYPING_S * 1000 / KEY_MS));
  xkeys(display, letters);
  const seconds = (Date.now() - t0) / 1000;
  const percent = (cpuTicks(p.pids()) - before) / TICK / seconds * 100;
  await p.stop();
  await home.remove();
  return { percent, keys: letters.length, seconds };
}

// `node bench/desktop_startup.js typing` measures only the typing.
const ONLY_TYPING = process.argv[2] === 'typing';

(async () => {
  const display = await d.startDisplay();
  try {
    if (ONLY_TYPING) {
      const pixels = await realKeys(display.display);
      const floorPixels = await floorRealKeys(display.display);
      console.log(`real key to its pixels  median ${pixels.median.toFixed(1)} ms, p99 ${pixels.p99.toFixed(1)} ms (${pixels.n} keys)` +
        `   floor ${floorPixels.median.toFixed(1)} / ${floorPixels.p99.toFixed(1)} ms (${floorPixels.n})`);
      const typing = await typingCpu(display.display);
      const floorTyping = await floorTypingCpu(display.display);
      console.log(`CPU while typing (real X keys)  ${typing.percent.toFixed(1)} %   floor ${floorTyping.percent.toFixed(1)} %` +
        `   (${typing.keys} and ${floorTyping.keys} keys, one every ${KEY_MS} ms)`);
      return;
    }
    const starts = await startups(display.display);
    const floor = await measure(display.display, 'floor');
    const floorGl = await measure(display.display, 'floor-gl');
    const program = await measure(display.display, 'program');
    const ratio = (p, f) => (p / Math.max(f, 1e-9)).toFixed(2);
    const row = (what, p, f, g, unit) =>
      console.log(`${what.padEnd(36)} ${p.toFixed(1).padStart(8)} ${unit}   floor ${f.toFixed(1).padStart(8)} ${unit} ratio ${ratio(p, f)}` +
        `   GL floor ${g.toFixed(1).padStart(8)} ${unit} ratio ${ratio(p, g)}`);
    const mid = STARTS >> 1;
    row(`start to first word (median of ${STARTS})`, starts.program[mid], starts.floor[mid], starts['floor-gl'][mid], 'ms ');
    row('  a returning learner', starts.returning[mid], starts.floor[mid], starts['floor-gl'][mid], 'ms ');
    const all = (times) => times.map((t) => t.toFixed(0)).join(' ');
    console.log(`${''.padEnd(36)} (program ${all(starts.program)}; returning ${all(starts.returning)}; floor ${all(starts.floor)}; GL floor ${all(starts['floor-gl'])}; taken in turn)`);
    row('memory 12 s after start (PSS)', program.memoryMiB, floor.memoryMiB, floorGl.memoryMiB, 'MiB');
    row('CPU in the first 15 s (CPU-s)', program.firstSeconds, floor.firstSeconds, floorGl.firstSeconds, 's  ');
    row('idle CPU (% of one core, 20 s)', program.idlePercent, floor.idlePercent, floorGl.idlePercent, '%  ');
    row('  thinking over a word, 2 letters in', await idleOnWord(display.display), floor.idlePercent, floorGl.idlePercent, '%  ');
    const keys = await keystrokes(display.display);
    const floorKeys = await floorKeystrokes(display.display, 'floor');
    const glKeys = await floorKeystrokes(display.display, 'floor-gl');
    const keyRow = (what, k, f, g) => console.log(`${what.padEnd(36)} median ${k.median.toFixed(1)} ms, p99 ${k.p99.toFixed(1)} ms   floor ${f.median.toFixed(1)} / ${f.p99.toFixed(1)} ms   GL floor ${g.median.toFixed(1)} / ${g.p99.toFixed(1)} ms (one frame: 16.7 ms)`);
    keyRow('keystroke to its frame rendered', keys.rendered, floorKeys.rendered, glKeys.rendered);
    keyRow('keystroke to its frame begun', keys.begun, floorKeys.begun, glKeys.begun);
    console.log(`avatar frame, script and 2D drawing  ${keys.frameUs.toFixed(1)} µs`);
    const pixels = await realKeys(display.display);
    const floorPixels = await floorRealKeys(display.display);
    console.log(`${'real key to its pixels (XTEST)'.padEnd(36)} median ${pixels.median.toFixed(1)} ms, p99 ${pixels.p99.toFixed(1)} ms   floor ${floorPixels.median.toFixed(1)} / ${floorPixels.p99.toFixed(1)} ms (${pixels.n} and ${floorPixels.n} keys)`);
    const typing = await typingCpu(display.display);
    const floorTyping = await floorTypingCpu(display.display);
    console.log(`${'CPU while typing (real X keys)'.padEnd(36)} ${typing.percent.toFixed(1).padStart(8)} %    floor ${floorTyping.percent.toFixed(1).padStart(8)} %   ratio ${ratio(typing.percent, floorTyping.percent)}` +
      `   (${typing.keys} and ${floorTyping.keys} keys, one every ${KEY_MS} ms)`);
  } finally {
    display.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
