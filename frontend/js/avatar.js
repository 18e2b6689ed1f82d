// The tutor: a slowly turning cube of glowing dots whose colour rings flow outward. It breathes
// at rest, pulses with the mouth openings while a word is spoken, flashes on a correct answer
// and shakes red on a wrong one. three.js comes as a global, loaded after the first word.
import { createScene } from './scene.js';

var DIM = [0x5A / 255, 0x4A / 255, 0x34 / 255];
var GOLD = [0xC8 / 255, 0xB4 / 255, 0x8C / 255];
var HOT = [0xF3 / 255, 0xEC / 255, 0xDD / 255];
var ERROR = [0xC0 / 255, 0x50 / 255, 0x4A / 255];
var OPENING = [0.05, 1.0, 0.55, 0.35, 0.12];
var PER_EDGE = 14;
var EDGE = 2.7;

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

function sprite() {
  var c = document.createElement('canvas');
  c.width = 64;
  c.height = 64;
  var g = c.getContext('2d');
  var gradient = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  gradient.addColorStop(0, 'rgba(255,255,255,1)');
  gradient.addColorStop(0.4, 'rgba(255,255,255,0.85)');
  gradient.addColorStop(1, 'rgba(255,255,255,0)');
  g.fillStyle = gradient;
  g.fillRect(0, 0, 64, 64);
  return new THREE.CanvasTexture(c);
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

    // The ramp colour of one dot at normalised distance r, written into out[0..2].
    colour: function (r, out) {
      var wave = 0.5 + 0.5 * Math.sin(r * Math.PI * 2 * 2.8 - 7 * m.t);
      var u = Math.min(1, 0.13 + m.amp * (0.45 + 0.55 * wave) + 0.65 * m.pulse);
      var from = u < 0.6 ? DIM : GOLD;
      var to = u < 0.6 ? GOLD : HOT;
      var f = u < 0.6 ? u / 0.6 : (u - 0.6) / 0.4;
      for (var c = 0; c < 3; c++) {
        var v = from[c] + (to[c] - from[c]) * f;
        if (m.errT > 0) v += (ERROR[c] - v) * m.errT;
        out[c] = v;
      }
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

function create(canvas) {
  var motion = createMotion();
  var api = {
    setState: function (name) { motion.setState(name); },
    setViseme: function (v) { motion.setViseme(v); },
    say: function (timeline, durationMs) { motion.say(timeline, durationMs); }
  };
  if (typeof THREE === 'undefined') {
    // No three.js: the page works on without a tutor.
    return { setState: function () {}, setViseme: function () {}, say: function () {} };
  }

  var view = createScene(canvas);
  // Any sign of the learner or the tutor's own voice wakes a resting avatar.
  api.setState = function (name) { view.wake(); motion.setState(name); };
  api.setViseme = function (v) { view.wake(); motion.setViseme(v); };
  api.say = function (timeline, durationMs) { view.wake(); motion.say(timeline, durationMs); };
  api.isResting = view.isResting;
  document.addEventListener('keydown', function () {
    view.wake();
    view.yieldFrame();
  });
  document.addEventListener('pointerdown', view.wake);
  view.camera.position.set(0, 0, 5.4);
  view.camera.lookAt(0, 0, 0);

  var dots = lattice();
  var count = dots.radii.length;
  var geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(dots.positions, 3));
  var colours = new Float32Array(count * 3);
  var colourAttr = new THREE.BufferAttribute(colours, 3);
  geometry.setAttribute('color', colourAttr);
  var material = new THREE.PointsMaterial({
    size: 0.085, map: sprite(), vertexColors: true, transparent: true, depthWrite: false,
    blending: THREE.AdditiveBlending, sizeAttenuation: true
  });
  var group = new THREE.Group();
  group.add(new THREE.Points(geometry, material));
  view.add(group);

  var scratch = [0, 0, 0]; // reused: a frame allocates nothing
  view.onUpdate(function (dt) {
    motion.step(dt);
    for (var i = 0; i < count; i++) {
      motion.colour(dots.radii[i], scratch);
      colours[i * 3] = scratch[0];
      colours[i * 3 + 1] = scratch[1];
      colours[i * 3 + 2] = scratch[2];
    }
    colourAttr.needsUpdate = true;
    group.rotation.y = 0.28 * motion.t;
    group.rotation.x = 0.22 * Math.sin(0.4 * motion.t);
    var s = 1 + 0.06 * motion.amp + 0.06 * motion.pulse;
    group.scale.set(s, s, s);
    group.position.x = motion.shake > 0 ? Math.sin(60 * motion.t) * 0.08 * motion.shake : 0;
  });
  return api;
}

export { create, createMotion, lattice, OPENING };
