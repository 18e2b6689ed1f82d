// The rows of a long table drawn only about where they can be seen. A thousand rows laid out at
// once froze the web view while they were, and each row added after laid all the others out
// again. Above and below the rows drawn, a spacer row stands for the rest at their height:
// measured once a row has been drawn, guessed from the rows measured until then. Rows wrap, so
// no height is assumed for them.
const MARGIN_PX = 480; // drawn beyond each edge: a scroll shows rows that are there already
const FIRST_GUESS_PX = 34;

// `scroller` scrolls the table whose body is `body`.
export function createRowWindow(scroller, body) {
  let items = [];
  let rowOf = null;
  let heights = []; // 0 where not measured yet
  let measured = 0;
  let measuredSum = 0;
  let drawn = new Map(); // index → its row
  let queued = false;
  let above = null;
  let below = null;

  // Empty cells like a row's own: a column the window's width hides is hidden in it too, where
  // one cell spanning them all would make the table a column more.
  function spacer(like) {
    const tr = document.createElement('tr');
    tr.className = 'row-spacer';
    tr.setAttribute('aria-hidden', 'true');
    for (const cell of like.cells) {
      const td = document.createElement('td');
      td.className = cell.className;
      tr.appendChild(td);
    }
    return tr;
  }

  function guess() { return measured ? measuredSum / measured : FIRST_GUESS_PX; }
  function heightOf(i) { return heights[i] || guess(); }

  // Never hidden, even at no height: the rows' place is read from the spacer above.
  function setHeight(row, px) {
    for (const td of row.cells) td.style.height = Math.round(px) + 'px';
  }

  // Where the rows begin in the scroller's content.
  function origin() {
    return above.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
  }

  function draw() {
    queued = false;
    // Closed, nothing can be measured: it is drawn again when shown.
    if (!items.length || !above || !body.contains(above) || !scroller.clientHeight) return;
    const top = scroller.scrollTop - origin();
    const from = Math.max(0, top - MARGIN_PX);
    const to = top + scroller.clientHeight + MARGIN_PX;
    let y = 0;
    let i = 0;
    while (i < items.length && y + heightOf(i) <= from) y += heightOf(i++);
    const first = i;
    const spaceAbove = y;
    while (i < items.length && y < to) y += heightOf(i++);
    const end = i;
    let spaceBelow = 0;
    for (; i < items.length; i++) spaceBelow += heightOf(i);

    for (const [k, row] of drawn) {
      if (k < first || k >= end) {
        row.remove();
        drawn.delete(k);
      }
    }
    // In order between the spacers: rows kept stay where they are, new ones go around them.
    let next = above.nextSibling;
    const fresh = [];
    for (let k = first; k < end; k++) {
      let row = drawn.get(k);
      if (!row) {
        row = rowOf(items[k]);
        row.setAttribute('aria-rowindex', String(k + 2)); // the header is row 1
        drawn.set(k, row);
        body.insertBefore(row, next);
        if (!heights[k]) fresh.push(k);
      } else {
        next = row.nextSibling;
      }
    }
    setHeight(above, spaceAbove);
    setHeight(below, spaceBelow);

    // Rows measured above the place the learner looks at move it by what their guess missed.
    const sizes = fresh.map(function (k) { return drawn.get(k).getBoundingClientRect().height; });
    const guessed = guess();
    let at = spaceAbove;
    let shift = 0;
    for (let k = first, f = 0; k < end; k++) {
      const isFresh = fresh[f] === k;
      const h = isFresh ? guessed : heights[k];
      if (isFresh) {
        if (at + h <= top) shift += sizes[f] - guessed;
        heights[k] = sizes[f];
        measured += 1;
        measuredSum += sizes[f];
        f += 1;
      }
      at += h;
    }
    if (shift) scroller.scrollTop += shift;
    if (fresh.length) schedule(); // the guesses changed: the spacers and the window may too
  }

  function schedule() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(draw);
  }

  scroller.addEventListener('scroll', schedule, { passive: true });
  // Nothing measured or drawn: the rows are made and measured again.
  function forget() {
    heights = new Array(items.length).fill(0);
    measured = 0;
    measuredSum = 0;
    drawn.forEach(function (row) { row.remove(); });
    drawn = new Map();
  }

  // Columns of another width wrap the rows anew.
  window.addEventListener('resize', function () {
    forget();
    schedule();
  });

  return {
    // Shows `list` from its top, each item made a row by `makeRow(item)`.
    show: function (list, makeRow) {
      items = list;
      rowOf = makeRow;
      forget();
      body.textContent = '';
      above = list.length ? spacer(makeRow(list[0])) : null;
      below = above && above.cloneNode(true);
      if (above) body.append(above, below);
      scroller.scrollTop = 0;
      draw();
    },
    // Shows `row` alone (the list's empty state).
    only: function (row) {
      items = [];
      above = below = null;
      forget();
      body.textContent = '';
      body.appendChild(row);
    }
  };
}
