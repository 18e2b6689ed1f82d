// A word's meaning by sense, as the card shows it: "n. 目标, 靶子" and "vt. 对准" on lines of
// their own, from the lists' raw form "目标, 靶子¦vt::对准" (the first sense's part of speech
// is the entry's own).

// [{ pos, text }] for the entry's part of speech and raw meaning; empty senses are dropped.
export function lines(pos, meaning) {
  var out = [];
  String(meaning || '').split('\u00a6').forEach(function (piece, i) {
    var sensePos = '';
    var text = piece;
    if (i === 0) {
      sensePos = pos || '';
    } else {
      var sep = piece.indexOf('::');
      if (sep >= 0) {
        sensePos = piece.slice(0, sep);
        text = piece.slice(sep + 2);
      }
    }
    text = text.trim();
    if (text) out.push({ pos: sensePos.trim(), text: text });
  });
  return out;
}

// Every sense on one line, as a list or a tooltip shows it: "n. 目标, 靶子；vt. 对准".
export function oneLine(pos, meaning) {
  return lines(pos, meaning).map(function (s) {
    return (s.pos ? s.pos + '. ' : '') + s.text;
  }).join('；');
}

// Fills `el` with one line per sense, and the phrases (if any) in a smaller line; the example
// sentences only `withExample` (they name the word, so not while it is asked for by ear).
export function render(el, word, withExample) {
  el.textContent = '';
  lines(word.pos, word.meaning).forEach(function (sense) {
    var line = document.createElement('div');
    line.className = 'sense';
    if (sense.pos) {
      var pos = document.createElement('span');
      pos.className = 'pos';
      pos.textContent = sense.pos + '. ';
      line.appendChild(pos);
    }
    line.appendChild(document.createTextNode(sense.text));
    el.appendChild(line);
  });
  var phrases = String(word.phrases || '').split('\u00a6').map(function (p) {
    return p.replace('::', ' ').trim();
  }).filter(Boolean);
  if (phrases.length) {
    var more = document.createElement('div');
    more.className = 'phrases';
    more.textContent = phrases.join('；');
    el.appendChild(more);
  }
  var examples = String((withExample && word.example) || '').split('\u00a6').filter(Boolean);
  examples.forEach(function (text) {
    var line = document.createElement('div');
    line.className = 'example';
    line.textContent = text;
    el.appendChild(line);
  });
}
