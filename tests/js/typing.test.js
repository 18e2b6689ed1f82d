'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./support/page');
const { installFakeClock } = require('./support/fake_clock');

async function typingPage() {
  let clock;
  const page = createPage({ beforeScripts: (w) => { clock = installFakeClock(w); } });
  const { typing } = await page.importModule('frontend/js/typing.js');
  const slots = [];
  const grades = [];
  typing.init({
    onSlot: (s, word, key) => slots.push({ states: s.map((x) => x.state).join(''), word, key: key && { ...key } }),
    onGrade: (g) => grades.push({ ...g }),
  });
  const press = (key) => {
    const event = new page.window.KeyboardEvent('keydown', { key, cancelable: true, bubbles: true });
    page.window.document.body.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { page, clock, typing, slots, grades, press };
}

test('right keys fill slots in order, wrong keys are refused and counted', async () => {
  const t = await typingPage();
  t.typing.load({ spelling: 'Map', id: 'Map' });
  assert.equal(t.slots[0].states, 'pendingpendingpending');
  assert.equal(t.slots[0].key, null);
  t.clock.tick(100);
  for (const key of ['x', 'x', 'x']) assert.equal(t.press(key), true);
  assert.equal(t.typing.errorCount, 3);
  assert.equal(t.typing.typed, '');
  assert.deepEqual(t.slots.at(-1).key, { idx: 0, ok: false });
  t.press('m');  // lower case where the word has a capital: accepted
  t.press('A');
  t.clock.tick(250.5);
  t.press('p');
  assert.equal(t.grades.length, 1);
  // Keys right in another case count as the expected letters, so the answer grades as correct.
  // Its time runs from the first key (100 ms after the word was shown) to the last.
  assert.deepEqual(t.grades[0], { action: 'grade', id: 'Map', typed: 'Map', elapsedMs: 250.5,
    errorCount: 3, hints: 0 });
  assert.equal(t.typing.active, false);
  assert.equal(t.press('p'), false);  // inactive: ignored, default untouched
});

test('named keys keep their default; a space is a key like any other', async () => {
  const t = await typingPage();
  t.typing.load({ spelling: 'ice cream' });
  for (const key of ['Shift', 'Enter', 'Backspace', 'Tab', 'F5']) assert.equal(t.press(key), false);
  assert.equal(t.typing.errorCount, 0);
  for (const key of 'ice cream') t.press(key);
  assert.equal(t.grades[0].typed, 'ice cream');
});

test('hints fill the next letter and can finish the word', async () => {
  const t = await typingPage();
  t.typing.load({ spelling: 'ox' });
  t.press('o');
  assert.equal(t.typing.hint(), true);
  assert.deepEqual(t.slots.at(-1).key, { idx: 1, ok: true, hint: true });
  assert.equal(t.grades[0].typed, 'ox');
  assert.equal(t.grades[0].hints, 1);
  assert.equal(t.grades[0].errorCount, 0);
  assert.equal(t.typing.hint(), false);
});

test('arrow keys move on, replay or give a letter; Escape never freezes the word; overlays take the keys', async () => {
  const t = await typingPage();
  t.typing.load({ spelling: 'cat' });
  assert.equal(t.press('ArrowDown'), true);
  assert.deepEqual(t.grades, [{ action: 'known' }]);
  t.typing.load({ spelling: 'cat' });
  t.press('ArrowRight');
  assert.deepEqual(t.grades[1], { action: 'skip' });
  t.typing.load({ spelling: 'cat' });
  assert.equal(t.press('ArrowUp'), true);
  assert.deepEqual(t.grades[2], { action: 'replay' });
  assert.equal(t.typing.active, true);  // replay keeps the word
  assert.equal(t.press('ArrowLeft'), true);
  assert.deepEqual(t.grades[3], { action: 'hint' });  // 提示, as its button
  assert.equal(t.typing.active, true);
  assert.equal(t.press('Escape'), false);
  t.press('c');
  assert.equal(t.typing.typed, 'c');  // still takes letters after Escape
  let blocked = true;
  t.typing.cb.isBlocked = () => blocked;
  assert.equal(t.press('a'), false);
  assert.equal(t.press('ArrowDown'), false);
  assert.equal(t.typing.typed, 'c');
  blocked = false;
  t.press('a');
  assert.equal(t.typing.typed, 'ca');
  const ctrl = new t.page.window.KeyboardEvent('keydown', { key: 't', ctrlKey: true, cancelable: true, bubbles: true });
  t.page.window.document.body.dispatchEvent(ctrl);
  assert.equal(t.typing.typed, 'ca');  // a shortcut is no letter
});

test('typing time runs from the first key to the last', async () => {
  const t = await typingPage();
  t.typing.load({ spelling: 'ab' });
  t.clock.tick(5000);  // thinking before the first key is not typing
  assert.equal(t.typing.typingMs(), 0);
  t.press('a');
  t.clock.tick(300);
  t.press('x');
  t.clock.tick(200);
  t.press('b');
  assert.equal(t.typing.typingMs(), 500);
});

test('an empty spelling has no slots and only the arrows move on', async () => {
  const t = await typingPage();
  t.typing.load({});
  assert.equal(t.typing.slots.length, 0);
  assert.equal(t.press('a'), true);
  assert.equal(t.typing.errorCount, 0);
  assert.equal(t.typing.hint(), false);
  assert.equal(t.grades.length, 0);
  t.press('ArrowRight');
  assert.deepEqual(t.grades, [{ action: 'skip' }]);
});

test('in dictation three wrong keys on a letter give it as a hint; missed letters are marked', async () => {
  const t = await typingPage();
  t.typing.revealAfter = 3;
  t.typing.load({ spelling: 'ox' });
  t.press('a');
  t.press('b');
  assert.equal(t.typing.typed, '');
  t.press('c');  // the third wrong key on "o"
  assert.equal(t.typing.typed, 'o');
  assert.equal(t.typing.hints, 1);
  assert.equal(t.typing.errorCount, 3);
  t.press('q');
  t.press('q');
  t.press('x');  // two wrong keys on "x", then right: no hint
  assert.equal(t.grades.length, 1);
  assert.deepEqual({ ...t.grades[0], elapsedMs: 0 },
    { action: 'grade', id: 'ox', typed: 'ox', elapsedMs: 0, errorCount: 5, hints: 1 });
  assert.deepEqual([...t.typing.slots].map((s) => s.missed), [true, true]);
  t.typing.revealAfter = 0;
  t.typing.load({ spelling: 'ox' });
  for (const k of 'abcde') t.press(k);
  assert.equal(t.typing.typed, '');  // spelling mode: never given
});

test('in dictation the letter given after wrong keys, typed next, is not another wrong key', async () => {
  const t = await typingPage();
  t.typing.revealAfter = 3;
  t.typing.load({ spelling: 'oxo' });
  for (const k of 'abc') t.press(k);  // "o" is given
  t.press('o');  // the learner types the letter they could not see given
  assert.equal(t.typing.errorCount, 3);
  assert.equal(t.typing.typed, 'o');
  t.press('o');  // once only: now it is a wrong key on "x"
  assert.equal(t.typing.errorCount, 4);
  t.press('x');
  t.press('o');  // a right key is right, given letter or not
  assert.equal(t.grades.at(-1).errorCount, 4);
  t.typing.load({ spelling: 'oo' });
  for (const k of 'abc') t.press(k);
  t.press('o');  // here the given letter is also the next one: it is taken
  assert.equal(t.typing.typed, 'oo');
});
