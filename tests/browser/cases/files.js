// The learner's own lists and backups on the page, in a real browser: a dropped file is
// imported, a name clash asks, a chosen backup is restored; the native answers are scripted.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { openPractice, scriptBridge, SHOTS } = require('../support/session');

const OWN = { id: 'custom:Unit 1', name: 'Unit 1', level: '自定义', total: 24, mastered: 3, own: true };

// `answers` maps a command to a list of answers given in turn (the last one repeats).
async function openPage(answers, size = {}) {
  const { context, page, errors } = await openPractice(size);
  await scriptBridge(page, answers);
  const sent = (cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
  return { page, errors, sent, close: () => context.close() };
}

test('a dropped list with the name of another asks, keeps both, and shows the library', async () => {
  const books = await (async () => {
    const p = await openPage({});
    const list = await p.page.evaluate(() => window.__nimbra__.invoke('book.list'));
    await p.close();
    return list;
  })();
  const p = await openPage({
    'book.import': [{ ok: false, conflict: true, name: 'Unit 1' },
      { ok: true, id: 'custom:Unit 1 (2)', name: 'Unit 1 (2)', total: 24, encoding: 'GB18030', skipped: 2 }],
    'book.list': [books.concat([OWN, { ...OWN, id: 'custom:Unit 1 (2)', name: 'Unit 1 (2)', mastered: 0 }])],
  });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/Unit 1.txt', x: 5, y: 5 }));
  await p.page.waitForSelector('#conflictPrompt.open');
  assert.match(await p.page.locator('#conflictText').textContent(), /「Unit 1」/);
  await p.page.screenshot({ path: path.join(SHOTS, 'import-conflict.png') });
  // Keys wait while it asks.
  const typed = await p.page.locator('#typedText').textContent();
  await p.page.keyboard.press('q');
  assert.equal(await p.page.locator('#typedText').textContent(), typed);
  await p.page.click('#conflictKeep');
  await p.page.waitForSelector('#library.open');
  assert.deepEqual(await p.sent('book.import'), [
    { path: '/home/learner/Unit 1.txt', onConflict: 'ask' },
    { path: '/home/learner/Unit 1.txt', onConflict: 'keepBoth' },
  ]);
  assert.match(await p.page.locator('#noticeToast').textContent(), /已导入「Unit 1 \(2\)」：24 个词（按 GB18030 编码读取），跳过 2 行/);
  // The learner's lists come last, each with its remove button, then the import card.
  const cards = await p.page.$$eval('#libGrid .lib-card', (cs) => cs.map((c) => c.className + '|' + (c.querySelector('.name') || {}).textContent));
  assert.deepEqual(cards.slice(-3), ['lib-card|Unit 1', 'lib-card|Unit 1 (2)', 'lib-card lib-import|＋ 导入词库']);
  assert.equal(await p.page.locator('.lib-remove').count(), 2);
  await p.page.screenshot({ path: path.join(SHOTS, 'library-own-lists.png') });
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('removing an own list takes two clicks and never switches books by itself', async () => {
  const p = await openPage({
    'book.list': [[OWN]],
    'book.remove': [{ ok: true, book: 'cet6', name: '六级 CET-6', total: 10, mastered: 0 }],
  });
  await p.page.click('#backBtn');
  await p.page.waitForSelector('.lib-remove');
  await p.page.click('.lib-remove');
  assert.equal(await p.page.locator('.lib-remove').textContent(), '确认移除？');
  assert.deepEqual(await p.sent('book.remove'), []);
  assert.deepEqual(await p.sent('book.switch'), []);  // the click stayed on the button
  await p.page.click('.lib-remove');
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('已移除'));
  assert.deepEqual(await p.sent('book.remove'), [{ id: 'custom:Unit 1' }]);
  await p.close();
});

test('backups: restore asks twice, then the restored progress is shown', async () => {
  const p = await openPage({
    'file.choose': [{ ok: true }],
    'progress.restore': [{ ok: true, words: 812, history: true, lists: 2, keptAs: 'words.json.before-restore',
      book: 'cet4', bookName: '四级 CET-4', total: 3820, mastered: 640, today: 17,
      settings: { mode: 'dictation', accent: 'en-GB', sound: true, dailyGoal: 50 } }],
    'progress.export': [{ ok: true, words: 812, history: true }],
  });
  await p.page.click('#settingsBtn');
  await p.page.screenshot({ path: path.join(SHOTS, 'settings-backups.png') });
  await p.page.click('#setRestore');
  assert.deepEqual(await p.sent('file.choose'), []);
  await p.page.click('#setRestore');
  assert.deepEqual(await p.sent('file.choose'), [{ purpose: 'restore' }]);
  await p.page.evaluate(() => window.__preview.emit('file.chosen', { purpose: 'restore', path: '/backups/q.zip' }));
  await p.page.waitForFunction(() => document.getElementById('stToday').textContent === '17');
  assert.equal(await p.page.locator('#bookTab').textContent(), 'CET-4');
  assert.equal(await p.page.locator('#passText').textContent(), '通关 640 / 3820 · 17%');
  assert.equal(await p.page.locator('#stGoal').textContent(), '/50');
  assert.match(await p.page.locator('#noticeToast').textContent(), /已恢复进度：812 个词的记录和 2 个自己的词库；原来的进度另存为 words.json.before-restore/);

  await p.page.click('#setExport');
  await p.page.evaluate(() => window.__preview.emit('file.chosen', { purpose: 'exportProgress', cancelled: true }));
  assert.deepEqual(await p.sent('progress.export'), []);  // cancelled: nothing written
  await p.page.evaluate(() => window.__preview.emit('file.chosen', { purpose: 'exportProgress', path: '/b/q.zip' }));
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('已导出进度'));
  assert.deepEqual(await p.sent('progress.export'), [{ path: '/b/q.zip' }]);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('every setting can be reached in a 640×480 window', async () => {
  const p = await openPage({}, { width: 640, height: 480 });
  await p.page.click('#settingsBtn');
  await p.page.locator('#setReset').scrollIntoViewIfNeeded();
  const box = await p.page.locator('#setReset').boundingBox();
  assert.ok(box && box.y + box.height <= 480, `the reset button ends at ${box && box.y + box.height}`);
  await p.page.screenshot({ path: path.join(SHOTS, 'settings-640x480.png') });
  await p.close();
});
