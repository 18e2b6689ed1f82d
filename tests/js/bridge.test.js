'use strict';

// The page's way to the native side, and the preview back-end that stands in for it in a plain
// browser.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage, contract } = require('./support/page');
const { parseWordList } = require('../../tools/preview/serve');

const plain = (value) => JSON.parse(JSON.stringify(value));

test('the page bridge passes calls through, and refuses every call without a native side', async () => {
  const calls = [];
  const page = createPage({
    beforeScripts: (w) => {
      w.__nimbra__ = {
        invoke: (cmd, args) => {
          calls.push([cmd, args]);
          if (cmd === 'throws') throw new Error('posting failed');
          return { sync: true };
        },
        listen: (event) => `listening ${event}`,
      };
    },
  });
  const bridge = await page.importModule('frontend/js/bridge.js');
  const answer = bridge.invoke('boot', {});
  assert.equal(typeof answer.then, 'function');
  assert.deepEqual(plain(await answer), { sync: true });
  await assert.rejects(bridge.invoke('throws'), { message: 'posting failed' });
  assert.equal(bridge.listen('file.chosen', () => {}), 'listening file.chosen');
  assert.equal(calls.length, 2);

  const alone = await createPage().importModule('frontend/js/bridge.js');
  await assert.rejects(alone.invoke('boot'), { message: '没有连接到 Quillmere 程序' });
  assert.equal(typeof alone.listen('file.chosen', () => {}), 'function');
});

// A preview page whose fetch serves the dev server's JSON documents.
async function previewPage(lists) {
  const fetched = [];
  const page = createPage({
    beforeScripts: (w) => {
      w.fetch = async (url) => {
        fetched.push(url);
        const books = Object.keys(lists).map((id) => ({ id, name: id.toUpperCase(), total: lists[id].length }));
        const body = url === '/preview/books.json' ? books : url === '/preview/contract.json' ? contract()
          : lists[decodeURIComponent(url.slice('/preview/words/'.length, -5))];
        return { ok: body !== undefined, status: body === undefined ? 404 : 200, json: async () => body };
      };
    },
  });
  await page.importModule('tools/preview/preview_bridge.js');
  return { bridge: page.window.__nimbra__, preview: page.window.__preview, fetched };
}

test('the preview answers the page from the committed lists and keeps nothing', async () => {
  const cat = { id: 'cat', spelling: 'cat', pos: 'n', meaning: '猫', phrases: '', phonetic: '' };
  const { bridge, fetched } = await previewPage({ cet6: [cat], 考研: [] });
  const boot = plain(await bridge.invoke('boot'));
  assert.equal(boot.book, 'cet6');
  assert.equal(boot.bookName, 'CET6');
  assert.equal(boot.total, 1);
  assert.equal(boot.history.available, false);
  assert.deepEqual(plain(await bridge.invoke('book.list')).map((b) => b.id), ['cet6', '考研']);
  assert.deepEqual(plain(await bridge.invoke('word.next')), { slot: 0, show: 'copy', mode: 'spelling', example: '', ...cat });
  await bridge.invoke('word.next');
  assert.equal(fetched.filter((u) => u.startsWith('/preview/words/')).length, 1);  // read once
  const table = [
    [{ typed: 'cat', errorCount: 0 }, { correct: true, clean: true }],
    [{ typed: 'cat', errorCount: 1 }, { correct: true, clean: false }],
    [{ typed: 'cat', hints: 1 }, { correct: true, clean: false }],
    [{ typed: 'cap' }, { correct: false, clean: false }],
  ];
  for (const [args, expected] of table) {
    const { correct, clean } = plain(await bridge.invoke('word.grade', { id: 'cat', ...args }));
    assert.deepEqual({ correct, clean }, expected);
  }
  // What the program would refuse, the preview refuses too.
  await assert.rejects(bridge.invoke('word.grade', { id: 'cat', text: 'cat' }),
    { message: 'word.grade：参数与程序的声明不符：参数 text 不是这个命令的参数' });
  assert.equal((await bridge.invoke('book.switch', { id: '考研' })).name, '考研');
  assert.deepEqual(plain(await bridge.invoke('word.next')), { id: '' });
  await assert.rejects(bridge.invoke('book.switch', { id: 'gmat' }), { message: '没有这个词库：gmat' });
  await assert.rejects(bridge.invoke('progress.export', { path: '/x.zip' }),
    { message: 'progress.export：预览里没有这个功能' });
  assert.equal(plain(await bridge.invoke('settings.set', { dailyGoal: 45 })).dailyGoal, 45);
});

test('the preview raises events by hand, once per listener still listening', async () => {
  const { bridge, preview } = await previewPage({ cet6: [] });
  const heard = [];
  const stop = bridge.listen('file-dropped', (d) => heard.push(['a', d.path]));
  bridge.listen('file-dropped', (d) => heard.push(['b', d.path]));
  preview.emit('file-dropped', { path: '/x.txt' });
  stop();
  preview.emit('file-dropped', { path: '/y.txt' });
  assert.deepEqual(heard, [['a', '/x.txt'], ['b', '/x.txt'], ['b', '/y.txt']]);
});

test('the dev server reads the committed lists: heading, senses, phrases, phonetics', () => {
  const table = [
    ['apple\tn::苹果\tapple pie::苹果派', '', [{ id: 'apple', spelling: 'apple', pos: 'n', meaning: '苹果', phrases: 'apple pie::苹果派', phonetic: '' }]],
    ['word', '', [{ id: 'word', spelling: 'word', pos: '', meaning: '', phrases: '', phonetic: '' }]],
    ['# 四级 CET-4\r\n\r\n\tn::x\r\nb\ta::b::c\r\nc\tplain\t\t/pleɪn/\r\n', '四级 CET-4', [
      { id: 'b', spelling: 'b', pos: 'a', meaning: 'b::c', phrases: '', phonetic: '' },
      { id: 'c', spelling: 'c', pos: '', meaning: 'plain', phrases: '', phonetic: '/pleɪn/' },
    ]],
  ];
  for (const [text, heading, words] of table) {
    assert.deepEqual(parseWordList(text), { heading, words }, JSON.stringify(text));
  }
});
