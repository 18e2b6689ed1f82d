// The library overlay: lists the books, switches to the one picked, imports a list of the
// learner's own and removes one.
import { $ } from './dom.js';
import { state } from './state.js';
import { call } from './commands.js';
import * as notice from './notice.js';
import { applyBook, ERROR_BOOK } from './book.js';
import { nextWord } from './practice.js';
import * as errors from './errors.js';

// Opened with fresh counts: answers since the last opening changed them.
export function open() {
  $('library').classList.add('open');
  return build();
}

export function close() { $('library').classList.remove('open'); }

export function isOpen() { return $('library').classList.contains('open'); }

const LEVELS = ['启蒙', '义务教育', '高考', '大学基础', '大学进阶', '深造', '留学考试'];
// After every list of a level, known or not: the error book, then the learner's own lists.
const LAST = ['复习', '自定义'];

function rank(level) {
  let at = LEVELS.indexOf(level);
  if (at >= 0) return at;
  at = LAST.indexOf(level);
  return LEVELS.length + 1 + at; // -1 (any other level) lands just after the known ones
}

// By level, easiest first; books of other levels after them, by name.
export function byLevel(a, b) {
  const la = rank(a.level);
  const lb = rank(b.level);
  if (la !== lb) return la - lb;
  return String(a.name || a.id).localeCompare(String(b.name || b.id), 'zh-CN');
}

function highlight() {
  for (const card of $('libGrid').querySelectorAll('.lib-card')) {
    card.classList.toggle('active', card.dataset.id === state.bookId);
  }
}

export function select(id, name) {
  return call('book.switch', { id: id }).then(function (answer) {
    if (!answer) return;
    applyBook(id, name || answer.name, answer);
    highlight();
    close();
    return nextWord();
  });
}

// The learner's own list: a first click arms, a second within three seconds removes it (to
// the removed folder; its records stay).
function removeButton(id, name) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn ghost danger lib-action lib-remove';
  button.textContent = '移除';
  button.title = '从词库中移除（文件移到 removed 文件夹，学习记录保留）';
  let timer = null;
  button.addEventListener('click', function (e) {
    e.stopPropagation();
    if (!button.classList.contains('armed')) {
      button.classList.add('armed');
      button.textContent = '确认移除？';
      timer = setTimeout(function () {
        button.classList.remove('armed');
        button.textContent = '移除';
      }, 3000);
      return;
    }
    clearTimeout(timer);
    call('book.remove', { id: id }).then(function (answer) {
      if (!answer) return;
      notice.info('已移除「' + name + '」，学习记录仍然保留');
      const moved = answer.book !== state.bookId;
      if (moved) applyBook(answer.book, answer.name, answer);
      build();
      if (moved) nextWord();
    });
  });
  return button;
}

// The error book's words as a list, instead of straight into practice.
function listButton() {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn ghost lib-action lib-list';
  button.textContent = '查看';
  button.title = '列出错词本里的词：释义、错键、最近一次';
  button.addEventListener('click', function (e) {
    e.stopPropagation();
    close();
    errors.open();
  });
  return button;
}

function card(className, parts) {
  const el = document.createElement('div');
  el.className = className;
  for (const [part, text] of parts) {
    const div = document.createElement('div');
    div.className = part;
    div.textContent = text;
    el.appendChild(div);
  }
  return el;
}

function importCard() {
  const el = card('lib-card lib-import',
    [['name', '＋ 导入词库'], ['level', '自定义'], ['total', 'txt / csv / xlsx / docx / pdf，也可以把文件拖进窗口']]);
  el.id = 'libImport';
  el.addEventListener('click', function () {
    call('file.choose', { purpose: 'import' });
  });
  return el;
}

// Where the learner is in a book cut into chapters: new words come in the book's order, so the
// words met so far fill its first chapters. Empty without chapters.
export function chapterLine(book, size) {
  const total = book.total || 0;
  if (!size || total <= size) return '';
  const met = (book.learning || 0) + (book.young || 0) + (book.mastered || 0);
  const chapters = Math.ceil(total / size);
  if (met >= total) return chapters + ' 章都学过了';
  const chapter = Math.floor(met / size) + 1;
  const inChapter = Math.min(size, total - (chapter - 1) * size);
  return '第 ' + chapter + '/' + chapters + ' 章 · 本章 ' + (met - (chapter - 1) * size) + '/' + inChapter;
}

// Resolves with the books as listed.
export function build() {
  return call('book.list').then(function (books) {
    const grid = $('libGrid');
    grid.textContent = '';
    (books || []).slice().sort(byLevel).forEach(function (book) {
      const name = book.name || book.id;
      const parts = [['name', name], ['level', book.level || ''],
        ['total', '已掌握 ' + (book.mastered || 0) + ' / ' + (book.total || 0) + ' 词']];
      // Words on their way: still in their steps, and recalled but under three weeks.
      if (book.learning > 0 || book.young > 0) {
        parts.push(['stages', '在学 ' + (book.learning || 0) + ' · 巩固 ' + (book.young || 0)]);
      }
      const chapter = book.id === ERROR_BOOK ? '' : chapterLine(book, state.chapterSize);
      if (chapter) parts.push(['chapter', chapter]);
      const withAction = book.own || book.id === ERROR_BOOK;
      const el = card('lib-card' + (book.id === state.bookId ? ' active' : '') +
        (withAction ? ' with-action' : ''), parts);
      el.dataset.id = book.id;
      el.title = name;  // a long name is cut to two lines on the card
      if (book.own) el.appendChild(removeButton(book.id, name));
      if (book.id === ERROR_BOOK) el.appendChild(listButton());
      el.addEventListener('click', function () { select(book.id, name); });
      grid.appendChild(el);
    });
    grid.appendChild(importCard());
    return books;
  });
}

export function wire() {
  $('backBtn').addEventListener('click', open);
  $('libClose').addEventListener('click', close);
}
