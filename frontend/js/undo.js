// Taking back the last answer: for a few seconds after each one, the 撤销 pill (or Ctrl+Z) puts
// the word's record back as it was and asks the word again.
import { $ } from './dom.js';
import { state, uncountAnswer } from './state.js';
import { call } from './commands.js';

const OFFER_MS = 8000;
const SAID = { grade: '已记下', known: '已标为认识', skip: '已跳过（记为不会）' };

let timer = null;
let askAgain = null; // practice's way to take the answer and show its word: given at wiring
let isBlocked = function () { return false; };

export function offered() { return $('undoBtn').classList.contains('open'); }

// After an answer of `kind` ('grade', 'known' or 'skip') to `word`.
export function offer(kind, word) {
  $('undoBtn').title = '撤销「' + (SAID[kind] || SAID.grade) + '：' + word + '」，这个词重新来（Ctrl+Z）';
  $('undoBtn').classList.add('open');
  clearTimeout(timer);
  timer = setTimeout(withdraw, OFFER_MS);
}

// Another book, a reset, a restore: that answer stays given.
export function withdraw() {
  clearTimeout(timer);
  $('undoBtn').classList.remove('open');
}

export function undo() {
  if (!offered()) return Promise.resolve();
  withdraw();
  return call('word.undo', { mode: state.mode }).then(function (answer) {
    if (!answer) return;
    uncountAnswer();
    return askAgain(answer);
  });
}

function typingInField(e) {
  const t = e.target;
  return !!t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA');
}

// `ask(answer)` takes the undo's counts and shows its word again; `blocked()` is true while an
// overlay takes the keys.
export function wire(ask, blocked) {
  askAgain = ask;
  if (blocked) isBlocked = blocked;
  $('undoBtn').addEventListener('click', undo);
  document.addEventListener('keydown', function (e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return;
    if (String(e.key).toLowerCase() !== 'z' || typingInField(e) || isBlocked()) return;
    if (!offered()) return;
    e.preventDefault();
    undo();
  });
}
