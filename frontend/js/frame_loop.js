// A frame loop with a fixed step that rests: it draws nothing once nothing has woken it for
// REST_MS, or while `covered()` says nothing of it can be seen, and `wake` starts it again, so
// a learner thinking over a word, or reading a panel over it, costs no frames.
// `update(dt)` moves the picture on by a step, `draw()` paints it.
export function createFrameLoop(update, draw, covered) {
  // A fixed step per frame: the animation follows the display's frame rate.
  var STEP = 0.016;
  var REST_MS = 10000;
  var lastWake = performance.now();
  var running = false;
  // The frame that shows a typed letter leaves the picture as it was: drawing it in software
  // costs as much as the letter, and it catches up in the next frame.
  var letterFirst = false;
  function frame() {
    if (covered && covered()) {
      running = false;
      return;
    }
    update(STEP);
    if (letterFirst) letterFirst = false;
    else draw();
    if (performance.now() - lastWake < REST_MS) {
      requestAnimationFrame(frame);
    } else {
      running = false;
    }
  }
  function wake() {
    lastWake = performance.now();
    if (running) return;
    running = true;
    requestAnimationFrame(frame);
  }
  wake();

  return {
    yieldFrame: function () { letterFirst = true; },
    wake: wake,
    isResting: function () { return !running; }
  };
}
