// A controllable clock for a jsdom window: setTimeout, clearTimeout, performance.now and
// Date.now all follow tick(), so time-driven page code is tested without waiting.
'use strict';

function installFakeClock(window, start = 1_000_000) {
  let now = start;
  let nextId = 1;
  const timers = new Map();
  window.setTimeout = (fn, ms = 0) => {
    const id = nextId++;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn });
    return id;
  };
  window.clearTimeout = (id) => timers.delete(id);
  // As in a browser, the page has been running a little while when its scripts start.
  window.performance.now = () => now - start + 500;
  window.Date.now = () => now;
  return {
    get now() { return now; },
    pending: () => timers.size,
    // Runs due timers in time order, advancing the clock to each.
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let nextTimer = null;
        for (const [id, t] of timers) {
          if (t.at <= end && (!nextTimer || t.at < nextTimer[1].at)) nextTimer = [id, t];
        }
        if (!nextTimer) break;
        timers.delete(nextTimer[0]);
        now = Math.max(now, nextTimer[1].at);
        nextTimer[1].fn();
      }
      now = end;
    },
  };
}

// Lets every pending promise reaction run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

module.exports = { installFakeClock, settle };
