// How far a point lies outside a rounded rectangle (negative inside, down to minus the radius),
// the one outline the art tool draws frames, clips and shadows by.
'use strict';

function outsideRoundedRect(x, y, { left, top, right, bottom, radius }) {
  const qx = Math.max(left + radius - x, 0, x - (right - radius));
  const qy = Math.max(top + radius - y, 0, y - (bottom - radius));
  return Math.hypot(qx, qy) - radius;
}

module.exports = { outsideRoundedRect };
