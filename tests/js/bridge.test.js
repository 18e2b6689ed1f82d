'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { createPage, ROOT } = require('./support/page');

const plain = (value) => JSON.parse(JSON.stringify(value));

// A preview page whose fetch serves the given files ("../../words/x.txt" style URLs).
function previewPage({ files = {}, storage } = {}) {
  const fetched = [];
  const page = createPage({
    beforeScripts: (w) => {
      if (storage !== undefined) w.localStorage.setItem('qm_progress', storage);
      w.fetch = async (url) => {
        fetched.push(url);
        if (url === 'offline') throw new TypeError('network down');
        const body = files[url];
        return { ok: body !== undefined, text: async () => (body === undefined ? 'Not found' : body) };
      };
    },
  });
  page.load('frontend/js/bridge.js');
  return { page, fetched, bridge: page.window.QmBridge, mock: page.window.MockBridge };
}

test('the facade picks the native bridge when the init script installed one', async () => {
  const calls = [];
  const page = createPage({
    beforeScripts: (w) => {
      w.__nimbra__ = {
        invoke: (cmd, args) => { calls.push([cmd, args]); return { sync: true }; },
        listen: (event) => `listening ${event}`,
      };
    },
  });
  page.load('frontend/js/bridge.js');
  const bridge = page.window.QmBridge;
  const answer = bridge.invoke('boot', {});
  assert.equal(typeof answer.then, 'function');
  assert.deepEqual(plain(await answer), { sync: true });
  assert.equal(bridge.listen('book.changed', () => {}), 'listening book.changed');
  assert.equal(calls.length, 1);
});

test('the preview answers every command of its table', async () => {
  const { bridge, fetched } = previewPage({
    files: { '../../words/cet6.txt': '# Six\r\napple\tn::苹果\tapple pie::苹果派\r\n' },
  });
  const boot = plain(await bridge.invoke('boot'));
  assert.deepEqual(boot, { version: '1.0.0-mock', book: 'cet6', bookName: 'cet6', total: 0,
    mastered: 0, settings: { mode: 'spelling', accent: 'en-US', sound: true } });
  const books = plain(await bridge.invoke('book.list', {}));
  assert.equal(books.length, 14);
  assert.deepEqual(books[5], { id: 'kaoyan', name: '考研英语', level: '深造', total: 0, mastered: 0,
    path: 'words/考研.txt' });
  // word.next before any switch loads cet6
  assert.deepEqual(plain(await bridge.invoke('word.next', { mode: 'spelling' })), {
    id: 'apple', spelling: 'apple', pos: 'n', meaning: '苹果', phrases: 'apple pie::苹果派',
    phonetic: '', slot: 0, mode: 'spelling' });
  assert.deepEqual(fetched, ['../../words/cet6.txt']);
  assert.deepEqual(plain(await bridge.invoke('word.skip', { id: 'apple' })), { ok: true });
  const saved = plain(await bridge.invoke('progress.save'));
  assert.equal(saved.ok, true);
  assert.equal(typeof saved.at, 'number');
  assert.deepEqual(plain(await bridge.invoke('settings.set', { sound: false })), { sound: false });
  assert.deepEqual(plain(await bridge.invoke('window.pin', { on: 1 })), { on: true });
  for (const cmd of ['word.known', 'progress.reset', 'book.import', 'anything']) {
    assert.deepEqual(plain(await bridge.invoke(cmd)), { ok: true });
  }
  assert.deepEqual(plain(await bridge.invoke('speak', { text: 'map' })),
    { ok: true, visemes: [[0, 4], [0.12, 1], [0.24, 4], [0.36, 0]] });
  assert.deepEqual(plain(await bridge.invoke('speak')), { ok: true, visemes: [[0, 0]] });
  assert.equal(typeof bridge.listen('x', () => {}), 'function');
});

test('books load once, from the second place when the first fails, and unknown ids by name', async () => {
  const { bridge, fetched } = previewPage({
    files: { 'words/cet4.txt': 'a\nb\n', '../../words/abc.txt': 'x\tn::叉\n' },
  });
  assert.deepEqual(plain(await bridge.invoke('book.switch', { id: 'cet4' })),
    { ok: true, id: 'cet4', name: 'cet4', total: 2, mastered: 0 });
  await bridge.invoke('word.next');
  await bridge.invoke('book.switch', { id: 'cet4' });
  assert.deepEqual(fetched, ['../../words/cet4.txt', 'words/cet4.txt']);
  assert.deepEqual(plain(await bridge.invoke('book.switch', { id: 'abc' })),
    { ok: true, id: 'abc', name: 'abc', total: 1, mastered: 0 });
  // Both places missing: the error page parses into few or no words.
  assert.equal((await bridge.invoke('book.switch', { id: 'gre' })).total, 1);
  const empty = previewPage({ files: { '../../words/cet6.txt': '# only a header\n' } });
  assert.deepEqual(plain(await empty.bridge.invoke('word.next')), { id: '' });
  const offline = previewPage();
  offline.mock._active = 'x';
  offline.page.window.fetch = async () => { throw new TypeError('network down'); };
  await assert.rejects(offline.bridge.invoke('word.next'), { message: 'network down' });
});

test('the preview grading rules and its stored progress', async () => {
  const { bridge, page } = previewPage({ storage: '{not json' });
  const grade = async (args) => plain(await bridge.invoke('word.grade', { id: 'cat', ...args }));
  const table = [
    [{ typed: 'cat', errorCount: 0 }, true],
    [{ typed: 'cat', errorCount: 1 }, false],
    [{ typed: 'cat', hints: 1 }, false],
    [{ typed: 'cat' }, true],
    [{ typed: 'cap', errorCount: 0 }, false],
  ];
  for (const [args, clean] of table) {
    const fresh = previewPage();
    const r = plain(await fresh.bridge.invoke('word.grade', { id: 'cat', ...args }));
    assert.deepEqual(r, { correct: args.typed === 'cat', clean, mastered: 0, total: 0 },
      JSON.stringify(args));
  }
  // Three passes, then a failure, kept in the page's storage.
  await grade({ typed: 'cat' });
  await grade({ typed: 'cap', errorCount: 1 });  // q 3 still passes
  await grade({ typed: 'cat' });
  assert.deepEqual(JSON.parse(page.window.localStorage.getItem('qm_progress')),
    { cat: { mastery: 2, reps: 3 } });
  await grade({ typed: 'x', errorCount: 5 });
  assert.deepEqual(JSON.parse(page.window.localStorage.getItem('qm_progress')),
    { cat: { mastery: 1, reps: 0 } });
});

test('word-list parsing cases', () => {
  const { mock } = previewPage();
  const parse = (text) => plain(mock.parseWordList(text));
  assert.deepEqual(parse('apple\tn::苹果\tapple pie::苹果派'),
    [{ spelling: 'apple', pos: 'n', meaning: '苹果', phrases: 'apple pie::苹果派', phonetic: '' }]);
  assert.deepEqual(parse('word'), [{ spelling: 'word', pos: '', meaning: '', phrases: '', phonetic: '' }]);
  assert.deepEqual(parse('# h\r\n\r\n\tn::x\r\nb\ta::b::c\r\nc\tplain\t\t/pleɪn/\r\n'), [
    { spelling: 'b', pos: 'a', meaning: 'b::c', phrases: '', phonetic: '' },
    { spelling: 'c', pos: '', meaning: 'plain', phrases: '', phonetic: '/pleɪn/' },
  ]);
});

test('QmVisemes matches the shared fixture of the native timelines', () => {
  const { page } = previewPage();
  const fixture = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/visemes.json'), 'utf8'));
  assert.ok(fixture.cases.length >= 5);
  for (const c of fixture.cases) {
    assert.deepEqual(plain(page.window.QmVisemes(c.text)), c.timeline, JSON.stringify(c.text));
  }
  // Counting characters, not bytes: café has five entries (the native side, six).
  const cafe = plain(page.window.QmVisemes('café'));
  assert.equal(cafe.length, 5);
  assert.equal(cafe.at(-1)[0], 0.48);
});
