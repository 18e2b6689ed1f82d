// Easing and small animations shared by the page's scripts.
var Effects = {
  easeOut: function (t) {
    return 1 - Math.pow(1 - t, 3);
  },

  easeInOut: function (t) {
    return t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2;
  },

  // Calls fn(eased, t) every animation frame for `ms`; resolves after the frame where t is 1.
  animate: function (ms, fn, easing) {
    var ease = easing || Effects.easeOut;
    return new Promise(function (resolve) {
      var start = null;
      function frame(now) {
        if (start === null) start = now;
        var t = ms > 0 ? Math.min(1, (now - start) / ms) : 1;
        fn(ease(t), t);
        if (t >= 1) resolve();
        else requestAnimationFrame(frame);
      }
      requestAnimationFrame(frame);
    });
  },

  // Counts the element's number up (or down) to `target`.
  countTo: function (el, target, ms) {
    var from = parseFloat(el.textContent);
    if (isNaN(from)) from = 0;
    return Effects.animate(ms === undefined ? 400 : ms, function (e) {
      el.textContent = String(Math.round(from + (target - from) * e));
    });
  }
};
