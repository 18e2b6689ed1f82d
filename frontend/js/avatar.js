// The tutor: a slowly turning cube of glowing dots whose colour rings flow outward. It breathes
// at rest, pulses with the mouth openings while a word is spoken, flashes on a correct answer
// and shakes red on a wrong one. Drawn on a 2D canvas after the first word is shown.
import { createFrameLoop } from './frame_loop.js';
import { createDotPainter } from './dot_painter.js';

var DIM = [0x5A / 255, 0x4A / 255, 0x34 / 255];
var GOLD = [0xC8 / 255, 0xB4 / 255, 0x8C / 255];
var HOT = [0xF3 / 255, 0xEC / 255, 0xDD / 255];
var ERROR = [0xC0 / 255, 0x50 / 255, 0x4A / 255];
var OPENING = [0.05, 1.0, 0.55, 0.35, 0.12];
var PER_EDGE = 14;
var EDGE = 2.7;
var DOT_SIZE = 0.085;
var MAX_SCALE = 1.16; // breathing and a correct answer's pulse at their fullest

// The colour of a level in [0, 1] of the dim-gold-hot ramp, written into out[0..2].
function shade(u, out) {
  var from = u < 0.6 ? DIM : GOLD;
  var to = u < 0.6 ? GOLD : HOT;
  var f = u < 0.6 ? u / 0.6 : (u - 0.6) / 0.4;
  for (var c = 0; c < 3; c++) out[c] = from[c] + (to[c] - from[c]) * f;
}

function opening(viseme) {
  return OPENING[viseme] !== undefined ? OPENING[viseme] : 0;
}

// The dots on the cube's faces, x outermost, and each one's distance from the centre
// relative to a corner's.
function lattice() {
  var positions = [];
  var radii = [];
  var step = EDGE / (PER_EDGE - 1);
  var half = EDGE / 2;
  var maxR = half * Math.sqrt(3);
  for (var i = 0; i < PER_EDGE; i++) {
    for (var j = 0; j < PER_EDGE; j++) {
      for (var k = 0; k < PER_EDGE; k++) {
        var onFace = i === 0 || j === 0 || k === 0 ||
          i === PER_EDGE - 1 || j === PER_EDGE - 1 || k === PER_EDGE - 1;
        if (!onFace) continue;
        var x = -half + i * step;
        var y = -half + j * step;
        var z = -half + k * step;
        positions.push(x, y, z);
        radii.push(Math.sqrt(x * x + y * y + z * z) / maxR);
      }
    }
  }
  return { positions: positions, radii: radii };
}

// The animation without any drawing: testable on its own.
function createMotion() {
  var m = {
    state: 'idle', t: 0, shake: 0, pulse: 0, errT: 0, blipAmp: 0, amp: 0,
    speaking: false, timeline: null, start: 0, durationMs: 0,

    setState: function (name) {
      m.state = name;
      if (name === 'error') { m.shake = 1; m.errT = 1; }
      if (name === 'correct') m.pulse = 1;
    },

    setViseme: function (v) {
      m.blipAmp = Math.max(m.blipAmp, 0.25 + 0.3 * (OPENING[v] !== undefined ? OPENING[v] : OPENING[0]));
    },

    envelope: function () {
      if (!m.timeline) return 0;
      var elapsed = m.t - m.start;
      var env = 0.05;
      for (var i = 0; i < m.timeline.length; i++) {
        if (m.timeline[i][0] <= elapsed) env = opening(m.timeline[i][1]);
        else break;
      }
      return env;
    },

    step: function (dt) {
      m.t += dt;
      m.shake = Math.max(0, m.shake - 3 * dt);
      m.pulse = Math.max(0, m.pulse - 2.2 * dt);
      m.errT = Math.max(0, m.errT - 1.6 * dt);
      m.blipAmp = Math.max(0, m.blipAmp - 3.5 * dt);
      var target;
      if (m.speaking) {
        var ripple = 0.62 + 0.38 * Math.sin(22 * m.t);
        target = (0.45 + 0.55 * m.envelope()) * ripple;
      } else {
        target = 0.14 + 0.06 * Math.sin(1.6 * m.t);
      }
      target = Math.min(1, Math.max(0, target)) + m.blipAmp;
      m.amp += (target - m.amp) * 0.25;
    },

    // Whether the picture moves fast enough to need every frame: a word being said, or a
    // pulse or a shake still fading. A key's blip is a glow that fades and is shown at the
    // drift's rate: at every frame, a learner typing would keep the tutor drawing throughout.
    isBusy: function () {
      return m.speaking || m.shake > 0 || m.pulse > 0 || m.errT > 0;
    },

    // Where on the ramp a dot at normalised distance r is now: rings flowing outward.
    level: function (r) {
      var wave = 0.5 + 0.5 * Math.sin(r * Math.PI * 2 * 2.8 - 7 * m.t);
      return Math.min(1, 0.13 + m.amp * (0.45 + 0.55 * wave) + 0.65 * m.pulse);
    },

    // The colour of one dot at normalised distance r, the error's red mixed in.
    colour: function (r, out) {
      shade(m.level(r), out);
      for (var c = 0; c < 3; c++) out[c] += (ERROR[c] - out[c]) * m.errT;
    },

    say: function (timeline, durationMs, setTimer) {
      m.setState('speak');
      m.speaking = true;
      m.timeline = timeline && timeline.length ? timeline : null;
      m.start = m.t;
      var ms = durationMs;
      if (!ms) ms = m.timeline ? m.timeline[m.timeline.length - 1][0] * 1000 + 250 : 700;
      m.durationMs = ms;
      (setTimer || setTimeout)(function () {
        m.speaking = false;
        m.timeline = null;
        if (m.state === 'speak') m.state = 'idle';
      }, ms);
    }
  };
  return m;
}

// `covered()`: whether a panel hides the tutor now, so it need not be drawn.
function create(canvas, covered) {
  var motion = createMotion();
  var dots = lattice();
  var painter = createDotPainter(canvas, dots.positions, DOT_SIZE, shade, ERROR, MAX_SCALE);
  if (!painter) return null; // no 2D canvas: the page works on without a tutor
  var count = dots.radii.length;
  var levels = new Float32Array(count); // reused: a frame allocates nothing
  var loop = createFrameLoop(function (dt) {
    motion.step(dt);
    for (var i = 0; i < count; i++) levels[i] = motion.level(dots.radii[i]);
  }, function () {
    var s = 1 + 0.06 * motion.amp + 0.06 * motion.pulse;
    var shift = motion.shake > 0 ? Math.sin(60 * motion.t) * 0.08 * motion.shake : 0;
    painter.draw(levels, 0.28 * motion.t, 0.22 * Math.sin(0.4 * motion.t), s, shift, motion.errT);
  }, covered, motion.isBusy);
  window.addEventListener('resize', function () {
    painter.resize();
    loop.wake();
  });
  // A letter typed changes nothing the tutor shows: only what it answers (a wrong key, a word
  // done, a word said) and the pointer wake it.
  document.addEventListener('pointerdown', loop.wake);
  document.addEventListener('keyup', loop.uncovered); // Escape closed the panel over it
  document.addEventListener('click', loop.wake); // after a click that closed a panel over it
  // What it answers (a wrong key, a word done, a word said) is drawn, and settles for a
  // moment after; a new word or a letter typed changes nothing it shows and wakes nothing.
  var SETTLE_MS = 600;
  return {
    setState: function (name) {
      motion.setState(name);
      if (name !== 'error' && name !== 'correct' && name !== 'speak') return;
      loop.wake(SETTLE_MS);
      if (name === 'error') loop.yieldFrame(); // the refused key's own frame first
    },
    // A key's blip shows only on a picture that is being drawn anyway.
    setViseme: function (v) { motion.setViseme(v); },
    // A letter typed right: the picture rests until it has something to answer.
    hush: loop.hush,
    say: function (timeline, durationMs) { loop.wake(SETTLE_MS); motion.say(timeline, durationMs); },
    isResting: loop.isResting
  };
}

export { create, createMotion, lattice, OPENING };
