'use strict';

// The practice flow of app.js against a scripted bridge, without speech or avatar.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createPage, contract, ROOT } = require('./support/page');

const CONTRACT = contract();
// Calls the program would have refused at its door, for the test that made them to fail.
const refusedAtDoor = [];
test.afterEach(() => {
  assert.deepEqual(refusedAtDoor.splice(0), []);
});
const { installFakeClock, settle } = require('./support/fake_clock');

const BODY = fs.readFileSync(path.join(ROOT, 'frontend/index.html'), 'utf8')
  .replace(/<script[^>]*><\/script>/g, '');

// `answers` maps a command to its answer, or to a function of the arguments; boot's answer
// gets the build's declarations. The page has no
// speech synthesis: each word is said by the fallback timer.
async function appPage(answers) {
  const calls = [];
  let clock;
  let checks;
  const page = createPage({
    html: BODY,
    beforeScripts: (w) => {
      clock = installFakeClock(w);
      w.setInterval = () => 0;
      w.__nimbra__ = {
        invoke: (cmd, args) => {
          calls.push([cmd, args === undefined ? undefined : JSON.parse(JSON.stringify(args))]);
          // What the program would refuse at its door fails the test.
          const wrong = checks.argsProblem(CONTRACT, cmd, args === undefined ? undefined : JSON.parse(JSON.stringify(args)));
          if (wrong) {
            refusedAtDoor.push(cmd + ': ' + wrong);
            return Promise.reject(new Error(wrong));
          }
          const a = answers[cmd];
          const answer = Promise.resolve(typeof a === 'function' ? a(args) : a === undefined ? {} : a);
          // Boot carries the declarations, unless a test gives its own.
          return cmd !== 'boot' ? answer : answer.then((b) => (b && !('contract' in b) ? { contract: CONTRACT, ...b } : b));
        },
        listen: () => () => {},
      };
    },
  });
  checks = await page.importModule('frontend/js/contract.js');
  await page.importModule('frontend/js/app.js');
  const w = page.window;
  return {
    w,
    clock,
    calls,
    text: (id) => w.document.getElementById(id).textContent,
    // The frame stays hidden until boot answers.
    booting: () => w.document.documentElement.classList.contains('booting'),
    click: (id) => w.document.getElementById(id).click(),
    press: (key) => w.document.body.dispatchEvent(new w.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })),
    sent: (cmd) => calls.filter((c) => c[0] === cmd).map((c) => c[1]),
  };
}

// Lets the first word be painted: jsdom's animation frame, then the page's task after it.
async function paintFirstWord(a) {
  await new Promise((r) => setTimeout(r, 60));
  a.clock.tick(1);
  await settle();
}

// A word's last letter is painted before its answer goes: a frame's time later (jsdom's
// frames do not follow the page's clock, the fallback timer does).
async function answered(a) {
  await settle();
  a.clock.tick(50);
  await settle();
}

// Runs the page's clock forward in small steps, letting promises settle between them.
async function run(a, ms) {
  for (let t = 0; t < ms; t += 100) {
    a.clock.tick(100);
    await settle();
  }
}

const WORD = { id: 'cat', spelling: 'cat', meaning: '猫', slot: 7 };

test('boot fills the tab, counts, version and settings', async () => {
  const a = await appPage({
    boot: { book: 'abc', bookName: 'Abc words', total: 10, mastered: 4, version: '1.0.0', today: 7,
      settings: { voice: 'awb', sound: false, alwaysOnTop: true, dailyGoal: 45 } },
    'book.list': [{ id: 'abc', name: 'Abc words', level: '通用', total: 10, learning: 2, young: 3, mastered: 4 },
      { id: 'cet4', level: '大学基础', total: 9 }],
    'word.next': WORD,
  });
  await settle();
  assert.equal(a.text('bookTab'), 'ABC WORDS');
  assert.equal(a.text('passText'), '通关 4 / 10 · 40%');
  assert.equal(a.text('setVersion'), 'v1.0.0');
  assert.equal(a.w.document.getElementById('setVoice').value, 'awb');
  assert.equal(a.w.document.getElementById('setSound').checked, false);
  assert.equal(a.w.document.getElementById('setPin').checked, true);
  assert.equal(a.w.document.getElementById('setGoal').value, '45');
  assert.equal(a.text('stGoal'), '/45');
  // The library's cards are drawn once the first word is painted.
  assert.equal(a.w.document.querySelectorAll('.lib-card').length, 0);
  await paintFirstWord(a);
  const cards = [...a.w.document.querySelectorAll('.lib-card')].map((c) => [c.className, c.textContent]);
  // By level (the known levels first), each with the learner's mastered count and the words on
  // their way; the import card last.
  assert.deepEqual(cards, [['lib-card', 'cet4大学基础已掌握 0 / 9 词'],
    ['lib-card active', 'Abc words通用已掌握 4 / 10 词在学 2 · 巩固 3'],
    ['lib-card lib-import', '＋ 导入词库自定义txt / csv / xlsx / docx / pdf，也可以把文件拖进窗口']]);
  assert.equal(a.text('wordText'), 'cat');
  assert.equal(a.text('avatarStatus'), '输入中');
  assert.equal(a.text('stAcc'), '100%');
  assert.equal(a.text('stToday'), '7');  // today's answers from the history, across restarts
});

test('what the start found of words.json is said to the learner', async () => {
  const notice = 'words.json 原是指向 /x 的链接，已改名为 words.json.link';
  const a = await appPage({ boot: { progressNotice: notice }, 'book.list': [], 'word.next': { id: '' } });
  await settle();
  assert.equal(a.text('noticeToast'), notice);
});

test('an empty book: the message, and next skips with the slot alone', async () => {
  const a = await appPage({ boot: {}, 'book.list': [], 'word.next': { id: '' } });
  await settle();
  assert.equal(a.text('wordMeaning'), '词库已空');
  assert.equal(a.text('wordText'), '—');
  a.click('nextBtn');
  await settle();
  assert.deepEqual(a.sent('word.skip'), [{ slot: 0 }]);
  assert.equal(a.text('stToday'), '1');
  a.click('replayBtn');  // no current word: nothing happens
});

test('grades: clean, wrong-key, hinted and not correct', async () => {
  const table = [
    { keys: ['c', 'a', 't'], correct: true, acc: '100%', done: true },
    { keys: ['x', 'c', 'a', 't'], correct: true, acc: '0%', done: false },
    { hint: true, keys: ['a', 't'], correct: true, acc: '0%', done: false },
    { keys: ['C', 'a', 't'], correct: false, acc: '0%', done: false },
  ];
  for (const row of table) {
    const a = await appPage({ boot: {}, 'book.list': [], 'word.next': WORD,
      'word.grade': (args) => ({ correct: row.correct && args.typed === 'cat', clean: row.done, mastered: 1, total: 3 }) });
    await settle();
    if (row.hint) a.click('hintBtn');
    for (const k of row.keys) a.press(k);
    await settle();
    assert.equal(a.sent('word.grade').length, 0); // the letter is painted first
    await answered(a);
    const [grade] = a.sent('word.grade');
    assert.equal(grade.slot, 7);
    assert.equal(grade.action, 'grade');
    assert.equal(a.text('stToday'), '1');
    assert.equal(a.text('stAcc'), row.acc, JSON.stringify(row));
    assert.equal(a.text('passText'), '通关 1 / 3 · 33%');
    const card = a.w.document.querySelector('.type-card');
    assert.equal(card.classList.contains('done'), row.done);
    a.clock.tick(600);
    assert.equal(card.classList.contains('done'), false);
    // Said twice (2.19 s each by the fallback timer, 260 ms apart), then the next word.
    await run(a, 4800);
    assert.equal(a.sent('word.next').length, 2);
    assert.equal(a.text('avatarStatus'), '输入中');
  }
});

test('known words leave the accuracy alone; a book switch updates the tab and pass bar', async () => {
  const a = await appPage({
    boot: { book: 'cet6', total: 4 }, 'book.list': [{ id: 'cet4', name: '四级 CET-4', total: 9 }],
    'word.next': WORD, 'word.known': { ok: true, mastered: 2, total: 4 },
    'book.switch': { ok: true, name: 'cet4', total: 9, mastered: 1 },
  });
  await settle();
  a.press('ArrowDown');
  await settle();
  assert.deepEqual(a.sent('word.known'), [{ id: 'cat', slot: 7 }]);
  assert.equal(a.text('stAcc'), '100%');
  assert.equal(a.text('passText'), '通关 2 / 4 · 50%');
  a.click('backBtn');
  await settle();
  a.w.document.querySelector('.lib-card').click();
  await settle();
  assert.deepEqual(a.sent('book.switch'), [{ id: 'cet4' }]);
  assert.equal(a.text('bookTab'), 'CET-4');
  assert.equal(a.text('passText'), '通关 1 / 9 · 11%');
  assert.equal(a.w.document.getElementById('library').classList.contains('open'), false);
  // The library marks the book now open, not the one the program started with.
  assert.equal(a.w.document.querySelector('.lib-card.active').dataset.id, 'cet4');
});

test('a refused book switch keeps the library open', async () => {
  const a = await appPage({ boot: {}, 'book.list': [{ id: 'x' }], 'word.next': WORD,
    'book.switch': () => Promise.reject(new Error('book.switch：没有这个词库')) });
  await settle();
  a.click('backBtn');
  await settle();
  a.w.document.querySelector('.lib-card').click();
  await settle();
  assert.equal(a.w.document.getElementById('library').classList.contains('open'), true);
  assert.equal(a.text('bookTab'), 'CET-6');
  assert.equal(a.text('noticeToast'), '操作失败：book.switch：没有这个词库');
});

test('words per minute counts typing time only: first key to last', async () => {
  const a = await appPage({ boot: {}, 'book.list': [], 'word.next': { id: 'abcde', spelling: 'abcde', meaning: '五' },
    'word.grade': { correct: true } });
  await settle();
  a.clock.tick(1000);
  for (const k of 'abcde') a.press(k);
  await settle();
  assert.equal(a.text('stWpm'), '0');  // no time between keys: too little to tell
  const b = await appPage({ boot: {}, 'book.list': [], 'word.next': { id: 'abcde', spelling: 'abcde', meaning: '五' },
    'word.grade': { correct: true } });
  await settle();
  b.clock.tick(60000);  // a minute of thinking is not typing
  for (const k of 'abcde') {
    b.press(k);
    b.clock.tick(400);
  }
  await settle();
  assert.equal(b.text('stWpm'), '38');  // one word of five letters in 1.6 s
});

test('accuracy counts typed answers only; the wrong keys of the word are shown', async () => {
  const a = await appPage({ boot: {}, 'book.list': [], 'word.next': WORD,
    'word.grade': { correct: true }, 'word.known': { ok: true }, 'word.skip': { ok: true } });
  await settle();
  a.press('x');
  a.press('y');
  assert.equal(a.text('counterErrors'), '错键 2');
  for (const k of 'cat') a.press(k);
  await answered(a);
  assert.equal(a.text('stAcc'), '0%');
  await run(a, 5000);
  a.press('ArrowDown');
  await settle();
  a.press('ArrowRight');
  await settle();
  assert.equal(a.text('stAcc'), '0%');  // neither the known word nor the skip counts
  assert.equal(a.text('stToday'), '3');
  assert.equal(a.text('counterErrors'), '错键 0');
});

test('a first start asks where to begin once the word is painted, then shows the one-line hint until the first finished word', async () => {
  const a = await appPage({ boot: { firstStart: true }, 'book.list': [], 'word.next': WORD,
    'word.grade': { correct: true } });
  await settle();
  const welcome = a.w.document.getElementById('welcome');
  // Not drawn with the word: it would hold the word back. A key meanwhile waits for them
  // rather than go into the word they will cover.
  assert.equal(welcome.classList.contains('open'), false);
  a.press('c');
  await settle();
  assert.equal(a.text('counterProgress'), '0 / 3');
  await paintFirstWord(a);
  assert.equal(welcome.classList.contains('open'), true);
  // One list read serves the questions and the library.
  assert.equal(a.sent('book.list').length, 1);
  a.w.document.getElementById('welcomeClose').click();  // 以后再说
  assert.equal(welcome.classList.contains('open'), false);
  const hint = a.w.document.getElementById('firstHint');
  assert.equal(hint.classList.contains('hidden'), false);
  assert.match(hint.textContent, /新词先照着打一遍/);
  for (const k of 'cat') a.press(k);
  await answered(a);
  assert.equal(hint.classList.contains('hidden'), true);
  const b = await appPage({ boot: {}, 'book.list': [], 'word.next': WORD });
  await settle();
  assert.equal(b.w.document.getElementById('firstHint').classList.contains('hidden'), true);
});

test('start-up asks for boot and the first word at once, and says when the word is painted', async () => {
  let answerBoot;
  const a = await appPage({ boot: () => new Promise((r) => { answerBoot = r; }), 'book.list': [], 'word.next': WORD });
  await settle();
  // Asked before boot has answered; shown only after, together with the frame.
  assert.deepEqual(a.calls.map((c) => c[0]), ['boot', 'word.next']);
  assert.equal(a.text('wordMeaning').includes('猫'), false);
  assert.equal(a.booting(), true);
  answerBoot({ settings: { mode: 'spelling' } });
  await settle();
  assert.equal(a.text('wordMeaning').includes('猫'), true);
  assert.equal(a.booting(), false);
  assert.equal(a.sent('boot.shown').length, 0);
  await paintFirstWord(a);
  assert.equal(a.sent('boot.shown').length, 1);
  // Nothing the first word does not need is asked before it is painted: the library's list
  // (every list read) waits until then.
  const names = a.calls.map((c) => c[0]);
  assert.ok(names.indexOf('book.list') > names.indexOf('boot.shown'), names.join(' '));
});

test('a start slow to answer shows the frame with its placeholders after half a second', async () => {
  const a = await appPage({ boot: () => new Promise(() => {}), 'book.list': [], 'word.next': WORD });
  await settle();
  a.clock.tick(499);
  assert.equal(a.booting(), true);
  a.clock.tick(1);
  assert.equal(a.booting(), false);
  assert.equal(a.text('wordMeaning'), '准备开始…');
});

test('the clock stops ticking while the page is hidden and reads the time again when shown', async () => {
  const a = await appPage({ boot: {}, 'book.list': [], 'word.next': WORD });
  await settle();
  let hidden = false;
  Object.defineProperty(a.w.document, 'hidden', { configurable: true, get: () => hidden });
  const started = [];
  const stopped = [];
  a.w.setInterval = (fn, ms) => { started.push(ms); return 41; };
  a.w.clearInterval = (id) => stopped.push(id);
  const change = () => a.w.document.dispatchEvent(new a.w.Event('visibilitychange'));
  hidden = true;
  change();
  change();
  assert.equal(stopped.length, 1);
  hidden = false;
  change();
  change();
  assert.deepEqual(started, [250]);
  hidden = true;
  change();
  assert.deepEqual(stopped.slice(1), [41]);
});

test('an answer slow to come says the page is fetching; the word takes keys meanwhile', async () => {
  let answer;
  const a = await appPage({ boot: {}, 'book.list': [], 'word.next': WORD,
    'settings.set': () => new Promise((r) => { answer = r; }) });
  await settle();
  const sound = a.w.document.getElementById('setSound');
  sound.checked = false;
  sound.dispatchEvent(new a.w.Event('change'));
  const waiting = () => a.w.document.body.classList.contains('waiting');
  a.clock.tick(149);
  assert.equal(waiting(), false);  // a quick answer is not worth a word
  a.clock.tick(1);
  assert.equal(waiting(), true);
  a.press('c');
  a.press('a');
  assert.equal(a.text('typedText'), 'ca');
  answer({ sound: false });
  await settle();
  assert.equal(waiting(), false);
  assert.equal(a.w.document.getElementById('setSound').checked, false);
});

test('a reset starts the session figures again; today\'s answers stay what the history says', async () => {
  const a = await appPage({ boot: { today: 7, total: 3, mastered: 2 }, 'book.list': [], 'word.next': WORD,
    'word.grade': { correct: true, clean: false, today: 8 },
    'progress.reset': { ok: true, today: 8, mastered: 0, total: 3, due: 0 } });
  await settle();
  for (const k of 'xcat') a.press(k);
  await answered(a);
  assert.equal(a.text('stAcc'), '0%');
  a.click('setReset');
  a.click('setReset');
  await settle();
  assert.deepEqual(a.sent('progress.reset'), [undefined]);
  assert.equal(a.text('stToday'), '8');
  assert.equal(a.text('stAcc'), '100%');
  assert.equal(a.text('passText'), '通关 0 / 3 · 0%');
});

test('the page refuses to start on declarations it does not know', async () => {
  const settingsWith = (change) => ({ ...CONTRACT, settings: CONTRACT.settings.map((s) => (s.key === 'mode' ? { ...s, ...change } : s)) });
  const cases = [
    [{ ...CONTRACT, version: CONTRACT.version + 1 }, '不认识命令声明的版本'],
    [settingsWith({ kind: 'list' }), '不认识设置 mode 的类型'],
    [settingsWith({ choices: ['spelling', 'dictation', 'copy', 'quiz'] }), '设置 mode 的选项 quiz 页面上没有'],
    [{ ...CONTRACT, settings: [...CONTRACT.settings, { key: 'colour', kind: 'text', default: 'red' }] }, '页面上没有设置 colour 的控件'],
    [undefined, '程序没有给出命令的声明'],
  ];
  for (const [contract, said] of cases) {
    const a = await appPage({ boot: { contract, book: 'cet6', total: 3 }, 'book.list': [], 'word.next': WORD });
    await settle();
    assert.equal(a.w.document.body.dataset.phase, 'refused', said);
    assert.match(a.text('noticeToast'), new RegExp('页面与程序的版本不一致，无法开始练习：.*' + said));
    assert.notEqual(a.text('wordText'), 'cat');
    a.press('c');
    assert.equal(a.text('typedText'), '');
  }
});

test('a recalled word\'s phonetic waits for its answer when the learner chose so', async () => {
  const word = { ...WORD, phonetic: '/kæt/', show: 'recall' };
  for (const [phonetic, before] of [['always', '/kæt/'], ['answered', '']]) {
    const a = await appPage({ boot: { settings: { phonetic } }, 'book.list': [], 'word.next': word,
      'word.grade': { correct: true, clean: true } });
    await settle();
    assert.equal(a.w.document.getElementById('setPhonetic').value, phonetic);
    assert.equal(a.text('wordPhonetic'), before, phonetic);
    for (const key of 'cat') a.press(key);
    await answered(a);
    assert.equal(a.text('wordPhonetic'), '/kæt/', phonetic);
  }
});
