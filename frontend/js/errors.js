// The error book as a list: each weak word with its phonetics, meaning, wrong keys and when it
// was last answered; from here it is practised or exported.
import { $, textElement } from './dom.js';
import { call } from './commands.js';
import * as senses from './senses.js';
import { ERROR_BOOK } from './book.js';
import { createRowWindow } from './row_window.js';

let practise = null; // the library's switch to a book, given at wiring
let rows = null; // the list's drawn window, made at wiring

export function isOpen() { return $('errorsPanel').classList.contains('open'); }

// While the history is upgraded (once, at the first start of a new version), what shows it
// says so and asks again this much later; the statistics say the same.
export const PREPARING_RETRY_MS = 1000;
export const PREPARING_TEXT = '正在整理学习记录（新版本第一次打开时整理一次）';
const RECHECK_AFTER_MS = 300;

let early = null; // the list drawn before it was opened, while the statistics were read

// The statistics lead here: the list is asked for and drawn while they are read, so that
// opening it only shows it. `wanted()`: the statistics are still open.
export function prefetch(wanted) {
  call('errors.list').then(function (answer) {
    if (!answer || isOpen() || !wanted()) return;
    $('errorsPanel').classList.add('ahead');
    show(answer);
    early = answer;
  });
}

// The statistics were left another way: what was drawn ahead is not kept for later.
export function drop() {
  if (isOpen() || !early) return;
  early = null;
  $('errorsPanel').classList.remove('ahead');
  rows.only(document.createElement('tr'));
}

export function open() {
  $('errorsPanel').classList.add('open');
  $('errorsPanel').classList.remove('ahead');
  const drawn = early;
  early = null;
  // Asked again all the same, once it is on screen: a sync may have changed it.
  if (drawn) {
    setTimeout(function () { if (isOpen()) list(drawn); }, RECHECK_AFTER_MS);
    return Promise.resolve();
  }
  return list(null);
}

// Asked for and shown, unless it is `shown` already.
function list(shown) {
  return call('errors.list').then(function (answer) {
    if (!isOpen() || !answer) return;
    if (!shown || !sameList(shown, answer)) show(answer);
    if (answer.preparing) setTimeout(function () { if (isOpen()) list(null); }, PREPARING_RETRY_MS);
  });
}

function sameList(a, b) {
  const x = Array.isArray(a.words) ? a.words : [];
  const y = Array.isArray(b.words) ? b.words : [];
  if (a.total !== b.total || a.available !== b.available || a.preparing !== b.preparing ||
      x.length !== y.length) return false;
  return x.every(function (w, i) {
    const v = y[i];
    return w.word === v.word && w.wrongKeys === v.wrongKeys && w.lastAt === v.lastAt &&
      w.meaning === v.meaning && w.phonetic === v.phonetic && w.pos === v.pos;
  });
}

export function close() { $('errorsPanel').classList.remove('open'); }

// "今天", "昨天", "3月5日", or with the year when it is not this one.
export function whenText(seconds, now) {
  const at = new Date(seconds * 1000);
  const today = now || new Date();
  const day = function (d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()); };
  const days = Math.round((day(today) - day(at)) / 86400000);
  if (days === 0) return '今天';
  if (days === 1) return '昨天';
  const md = (at.getMonth() + 1) + '月' + at.getDate() + '日';
  return at.getFullYear() === today.getFullYear() ? md : at.getFullYear() + '年' + md;
}

function show(answer) {
  const words = Array.isArray(answer.words) ? answer.words : [];
  const total = typeof answer.total === 'number' ? answer.total : words.length;
  $('errorsCount').textContent = total + ' 个词';
  const note = $('errorsNote');
  note.classList.toggle('hidden', answer.preparing ||
    (answer.available !== false && words.length === total));
  note.textContent = answer.available === false
    ? '学习记录暂不可用，错词本无法列出（' + (answer.historyError || '') + '）'
    : '这里列出最近的 ' + words.length + ' 个；练习和导出包括全部 ' + total + ' 个。';
  $('errorsPractice').disabled = total === 0;
  $('errorsExport').disabled = total === 0;
  $('errorsTable').setAttribute('aria-rowcount', String(words.length + 1));
  if (!words.length) {
    const tr = document.createElement('tr');
    const td = textElement('td', answer.preparing
      ? PREPARING_TEXT + '，错词稍后列出。'
      : '错词本还是空的：打错、用过提示或跳过的词会出现在这里。', 'errors-empty');
    // With a cell of the phonetics' own, hidden where they are: the row spans the columns
    // shown, never one more.
    td.colSpan = 4;
    tr.append(td, textElement('td', '', 'e-phonetic'));
    rows.only(tr);
    return;
  }
  const now = new Date();
  rows.show(words, function (w) {
    const tr = document.createElement('tr');
    tr.className = 'e-row';
    const meaning = senses.oneLine(w.pos, w.meaning);
    tr.appendChild(textElement('td', w.word, 'e-word'));
    tr.appendChild(textElement('td', w.phonetic || '', 'e-phonetic'));
    tr.appendChild(textElement('td', meaning || '（词库里没有释义）',
      meaning ? 'e-meaning' : 'e-meaning none'));
    tr.appendChild(textElement('td', String(w.wrongKeys || 0), 'e-keys'));
    tr.appendChild(textElement('td', typeof w.lastAt === 'number' ? whenText(w.lastAt, now) : '', 'e-when'));
    return tr;
  });
}

// `select(id, name)` opens a book for practice.
export function wire(select) {
  practise = select;
  rows = createRowWindow(document.querySelector('#errorsPanel .errors-body'), $('errorsRows'));
  $('errorsClose').addEventListener('click', close);
  $('errorsPractice').addEventListener('click', function () {
    close();
    practise(ERROR_BOOK, ERROR_BOOK);
  });
  $('errorsExport').addEventListener('click', function () {
    call('file.choose', { purpose: 'exportErrors' });
  });
}
