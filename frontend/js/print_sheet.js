// 打印听写单: a sheet a teacher hands a class — the list's name and date, numbered meanings
// (with phonetics if wanted) and a line for each word, and the answer key on a page of its
// own — laid out by the print style and printed by the web view into a PDF or on paper.
import { $, textElement } from './dom.js';
import { call } from './commands.js';
import { listen } from './bridge.js';
import * as notice from './notice.js';

const COUNTS = { '20': 20, '50': 50, '100': 100, all: 2000 };

let pending = null; // the sheet laid out, waiting for the PDF's path

export function isOpen() { return $('printPrompt').classList.contains('open'); }

export function close() {
  $('printPrompt').classList.remove('open');
}

// Opens the choices with `source` ("book", "errors" or "today") chosen.
export function open(source) {
  $('printSource').value = source || 'book';
  $('printNote').textContent = 'A4 纸，每页约 20 个词；答案页在最后，发给学生前取下。';
  $('printPrompt').classList.add('open');
}

function shuffled(words) {
  const out = words.slice();
  for (let i = out.length - 1; i > 0; i -= 1) {
    const j = Math.floor(Math.random() * (i + 1));
    const t = out[i];
    out[i] = out[j];
    out[j] = t;
  }
  return out;
}

function heading(title, facts) {
  const head = document.createElement('header');
  head.appendChild(textElement('h1', title));
  head.appendChild(textElement('p', facts, 'sheet-facts'));
  return head;
}

// The sheet's pages: the learners' (no word on them), then the key.
function layOut(answer, options) {
  const words = options.shuffle ? shuffled(answer.words) : answer.words;
  const last = answer.from + answer.words.length - 1;
  const range = answer.words.length === answer.total ? '共 ' + answer.total + ' 个词'
    : '第 ' + answer.from + '–' + last + ' 个词（共 ' + answer.total + ' 个）';
  const facts = answer.date + ' · ' + range + (options.shuffle ? ' · 已打乱顺序' : '');
  const sheet = $('printSheet');
  sheet.textContent = '';

  const page = document.createElement('section');
  page.className = 'sheet-page';
  page.appendChild(heading('听写单 · ' + answer.title, facts));
  page.appendChild(textElement('p', '姓名 ____________　班级 ________　得分 ________', 'sheet-who'));
  const items = document.createElement('ol');
  items.className = 'sheet-items';
  words.forEach(function (w) {
    const li = document.createElement('li');
    const cue = textElement('span', w.meaning || '（无释义）', 'sheet-cue');
    if (options.phonetic && w.phonetic) cue.appendChild(textElement('span', ' ' + w.phonetic, 'sheet-phonetic'));
    li.appendChild(cue);
    li.appendChild(textElement('span', '', 'sheet-blank'));
    items.appendChild(li);
  });
  page.appendChild(items);
  sheet.appendChild(page);

  if (options.key) {
    const key = document.createElement('section');
    key.className = 'sheet-page sheet-key';
    key.appendChild(heading('答案 · ' + answer.title, facts));
    const list = document.createElement('ol');
    list.className = 'sheet-answers';
    words.forEach(function (w) {
      const li = document.createElement('li');
      li.appendChild(textElement('b', w.spelling));
      li.appendChild(textElement('span', '  ' + (w.meaning || '')));
      list.appendChild(li);
    });
    key.appendChild(list);
    sheet.appendChild(key);
  }
  return words.length;
}

function options() {
  return {
    source: $('printSource').value,
    from: Math.max(1, Math.floor(Number($('printFrom').value) || 1)),
    count: COUNTS[$('printCount').value] || 50,
    shuffle: $('printShuffle').checked,
    phonetic: $('printPhonetic').checked,
    key: $('printKey').checked
  };
}

// Lays the sheet out; resolves with how many words it holds, or null when refused.
function prepare() {
  const chosen = options();
  return call('sheet.words', { source: chosen.source, from: chosen.from, count: chosen.count })
    .then(function (answer) {
      if (!answer || !Array.isArray(answer.words)) return null;
      return layOut(answer, chosen);
    });
}

function print(path) {
  document.body.classList.add('printing');
  return call('sheet.print', path ? { path: path } : {}).then(function (answer) {
    if (!answer) document.body.classList.remove('printing');
  });
}

function toPdf() {
  return prepare().then(function (count) {
    if (count === null) return;
    pending = count;
    close();
    return call('file.choose', { purpose: 'printSheet' });
  });
}

function toPaper() {
  return prepare().then(function (count) {
    if (count === null) return;
    close();
    return print(null);
  });
}

// The PDF's path from the file dialog.
export function onPathChosen(path) {
  if (pending === null) return;
  pending = null;
  return print(path);
}

function onPrinted(data) {
  document.body.classList.remove('printing');
  if (!data || data.cancelled) return;
  if (data.ok === true) notice.info(data.path ? '听写单已存成 PDF：' + data.path : '听写单已交给打印机');
  else notice.error(data.error || '打印失败');
}

export function wire() {
  $('printPdf').addEventListener('click', toPdf);
  $('printPaper').addEventListener('click', toPaper);
  $('printCancel').addEventListener('click', close);
  listen('sheet.printed', onPrinted);
}
