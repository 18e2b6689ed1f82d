'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./support/page');

async function senses() {
  const page = createPage();
  return { w: page.window, senses: await page.importModule('frontend/js/senses.js') };
}

test('raw meanings become one line per sense', async () => {
  const { senses: s } = await senses();
  const table = [
    ['n', '目标, 靶子, 指标¦vt::对准', ['n. 目标, 靶子, 指标', 'vt. 对准']],
    ['', '只有释义', ['只有释义']],
    ['a', 'b::c', ['a. b::c']],
    ['n', '一¦v::二¦', ['n. 一', 'v. 二']],
    ['n', '¦¦v::二', ['v. 二']],
    ['n', '一¦没有词性', ['n. 一', '没有词性']],
    ['n', '一¦::空词性', ['n. 一', '空词性']],
    ['n', '', []],
  ];
  for (const [pos, meaning, expected] of table) {
    const lines = [...s.lines(pos, meaning)].map((l) => (l.pos ? `${l.pos}. ` : '') + l.text);
    assert.deepEqual(lines, expected, `${pos} | ${meaning}`);
  }
});

test('the card shows senses on lines and phrases in a line of their own', async () => {
  const { w, senses: s } = await senses();
  const el = w.document.createElement('div');
  s.render(el, { pos: 'n', meaning: '地图¦v::绘制', phrases: 'map out::规划' });
  assert.deepEqual([...el.children].map((c) => [c.className, c.textContent]),
    [['sense', 'n. 地图'], ['sense', 'v. 绘制'], ['phrases', 'map out 规划']]);
});

test('examples name the word: shown only when asked for, never before it is typed by ear', async () => {
  const { w, senses: s } = await senses();
  const el = w.document.createElement('div');
  const word = { pos: 'v', meaning: '放弃', example: 'He abandoned the car.¦Never abandon hope.' };
  s.render(el, word, false);
  assert.deepEqual([...el.children].map((c) => c.className), ['sense']);
  s.render(el, word, true);
  assert.deepEqual([...el.children].map((c) => [c.className, c.textContent]),
    [['sense', 'v. 放弃'], ['example', 'He abandoned the car.'], ['example', 'Never abandon hope.']]);
});
