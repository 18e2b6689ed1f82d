// The open book as the page shows it: its short name on the tab and the pass bar.
import { $, round } from './dom.js';
import { state, takeBook } from './state.js';
import { withdraw as withdrawUndo } from './undo.js';

// The book of the learner's weak words, as the native side names it.
export const ERROR_BOOK = '错词本';

const SHORT = {
  cet4: 'CET-4', cet6: 'CET-6', gre: 'GRE', primary: '小学', middle: '初中', high: '高中',
  kaoyan: '考研', toefl: 'TOEFL', ielts: 'IELTS', gmat: 'GMAT', sat: 'SAT'
};

export function shortOf(id, name) {
  if (SHORT[id]) return SHORT[id];
  return String(name || id || '').toUpperCase();
}

export function showPass() {
  const p = state.total ? round(state.mastered / state.total * 100) : 0;
  $('passFill').style.width = p + '%';
  $('passText').textContent = '通关 ' + state.mastered + ' / ' + state.total + ' · ' + p + '%';
}

// The book the native side says is open, with its counts: after start-up, a switch, a removal
// that moved to another book, a restore.
export function applyBook(id, name, counts) {
  withdrawUndo(); // the native side forgets the last answer with the book it was given in
  takeBook(id, shortOf(id || state.bookId, name), counts);
  $('bookTab').textContent = state.bookName || '—';
  showPass();
}
