// The first start: which book, which way to practise, how many new words a day; one step each,
// any step skippable. Shown once, and again from the settings (重新选择起点).
import { $ } from './dom.js';
import { state } from './state.js';
import * as notice from './notice.js';
import * as library from './library.js';
import { change as changeSetting } from './settings.js';

const GOALS = [10, 20, 30, 50];
const STEPS = 3;
let step = 0;
let books = [];

export function isOpen() { return $('welcome').classList.contains('open'); }

export function close() { $('welcome').classList.remove('open'); }

// Opens at the first step at once; the books fill in when the list comes. It is the
// library's list: one read fills both.
export function open() {
  step = 0;
  books = [];
  render();
  $('welcome').classList.add('open');
  return library.build().then(function (list) {
    books = (Array.isArray(list) ? list : []).filter(function (b) {
      return !b.own && b.level !== '复习';
    }).sort(library.byLevel);
    if (step === 0 && isOpen()) render();
  });
}

function choice(text, detail, chosen, onClick) {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = 'welcome-choice' + (chosen ? ' chosen' : '');
  const name = document.createElement('b');
  name.textContent = text;
  el.appendChild(name);
  if (detail) {
    const small = document.createElement('small');
    small.textContent = detail;
    el.appendChild(small);
  }
  el.addEventListener('click', onClick);
  return el;
}

function render() {
  $('welcomeStep').textContent = '第 ' + (step + 1) + ' 步，共 ' + STEPS + ' 步';
  const list = $('welcomeChoices');
  list.textContent = '';
  list.classList.toggle('goals', step === STEPS - 1);
  if (step === 0) {
    $('welcomeTitle').textContent = '准备考什么？选一本词库';
    if (!books.length) list.appendChild(choice('正在读取词库…', '', false, function () {}));
    books.forEach(function (b) {
      list.appendChild(choice(b.name, (b.level ? b.level + ' · ' : '') + b.total + ' 词', b.id === state.bookId,
        function () { library.select(b.id, b.name).then(next); }));
    });
  } else if (step === 1) {
    $('welcomeTitle').textContent = '怎么练？';
    list.appendChild(choice('拼写', '新词先照着打一遍，再看释义拼出来', state.mode !== 'dictation',
      function () { set({ mode: 'spelling' }); }));
    list.appendChild(choice('听写', '听发音，拼出单词（释义在旁）', state.mode === 'dictation',
      function () { set({ mode: 'dictation' }); }));
  } else {
    // New words: the reviews due come on top of them.
    $('welcomeTitle').textContent = '每天学多少个新词？';
    GOALS.forEach(function (n) {
      list.appendChild(choice(n + ' 个', n <= 10 ? '轻松' : n >= 50 ? '冲刺' : '', n === state.newPerDay,
        function () { set({ newPerDay: n }); }));
    });
  }
  $('welcomeSkip').textContent = step === STEPS - 1 ? '跳过，开始练习' : '跳过这一步';
}

function set(args) {
  return changeSetting(args).then(next);
}

function next() {
  step += 1;
  if (step < STEPS) return render();
  close();
  notice.info('准备好了：↑ 听音 · ← 提示 · ↓ 认识 · → 跳过（记为不会）；这些都能在 ⚙ 里再改');
}

export function wire() {
  $('welcomeSkip').addEventListener('click', next);
  $('welcomeClose').addEventListener('click', close);
}
