// A frame loop that draws only what is worth a frame, fifteen a second: as many as a mouth
// says its sounds with (drawn cartoons move at twelve), and each frame of it is most of what a
// word costs while it is said. While `busy()` (a word being said, a pulse or a shake fading) it
// goes on; then `wake(ms)` keeps the picture drifting that long (REST_MS by default) after the
// last busy frame, and then, or while `covered()` says nothing of it can be seen, it draws
// nothing at all. A learner typing, thinking over a word or reading a panel over it costs no
// frames of it. `update(dt)` moves the picture on by dt seconds, `draw()` paints it.
export function createFrameLoop(update, draw, covered, busy) {
  var FRAME_MS = 1000 / 15;
  var REST_MS = 1500;
  var MAX_STEP = 0.1; // seconds: a long pause is not played back
  var restAt = performance.now() + REST_MS;
  var lastFrame = 0;
  var timer = null;
  var running = false;
  var hidden = false; // stopped because something covered it
  // The frame that shows a typed letter leaves the picture as it was: drawing it in software
  // costs as much as the letter, and it catches up in the next frame.
  var letterFirst = false;
  var hushed = false; // the next frame draws nothing and the loop rests

  function schedule(delay) {
    if (delay <= 0) {
      requestAnimationFrame(frame);
    } else {
      timer = setTimeout(function () {
        timer = null;
        requestAnimationFrame(frame);
      }, delay);
    }
  }

  function frame(now) {
    if (hushed) {
      hushed = false;
      running = false;
      lastFrame = 0;
      return;
    }
    if (covered && covered()) {
      running = false;
      hidden = true;
      return;
    }
    var t = typeof now === 'number' ? now : performance.now();
    update(lastFrame ? Math.min(MAX_STEP, (t - lastFrame) / 1000) : 0.016);
    lastFrame = t;
    if (letterFirst) letterFirst = false;
    else draw();
    var moving = busy && busy();
    if (moving) restAt = Math.max(restAt, performance.now() + settle);
    if (moving || performance.now() < restAt) {
      schedule(FRAME_MS);
    } else {
      running = false;
      lastFrame = 0;
    }
  }

  var settle = 0; // how long the last wake drifts after its busy frames
  function wake(ms) {
    hidden = false;
    hushed = false;
    settle = typeof ms === 'number' ? ms : REST_MS;
    restAt = Math.max(restAt, performance.now() + settle);
    if (timer !== null) {
      // Drifting: something to show now, not at the next idle frame.
      clearTimeout(timer);
      timer = null;
      requestAnimationFrame(frame);
      return;
    }
    if (running) return;
    running = true;
    requestAnimationFrame(frame);
  }
  wake();

  // Rests at once unless something moves fast: the drift after a word is said would otherwise
  // go on under the learner's first letters, each frame of it standing in a letter's way.
  function hush() {
    if (!running || (busy && busy())) return;
    restAt = 0;
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
      running = false;
      lastFrame = 0;
    } else {
      hushed = true;
    }
  }

  return {
    yieldFrame: function () { letterFirst = true; },
    hush: hush,
    wake: wake,
    // Shows the picture again if a cover over it has gone (a panel closed by a key).
    uncovered: function () { if (hidden && !(covered && covered())) wake(); },
    isResting: function () { return !running; }
  };
}
