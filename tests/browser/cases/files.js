// The learner's own lists and backups on the page, in a real browser: a dropped file is
// imported, a name clash asks, a chosen backup is restored; the native answers are scripted.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { openPractice, scriptBridge, settingsAnswer, resize, SHOTS } = require('../support/session');

const fs = require('node:fs');

// What the native side says a file will give, as it says it.
const PREVIEW = {
  name: 'Unit 1', exists: true, encoding: 'GB18030', columns: ['单词', '词性', '音标', '释义', '例句'], total: 24,
  rows: [
    { spelling: 'abandon', pos: 'v', meaning: '放弃；抛弃¦n::放任', phonetic: '/əˈbændən/', example: 'He abandoned the car.' },
    { spelling: 'look forward to', pos: '', meaning: '盼望', phonetic: '', example: '' },
  ],
  skipped: 2,
  skippedLines: [{ line: 3, text: '苹果,apple?', why: '没有英文单词' }, { line: 9, text: 'abandon,又一个', why: '与第 2 行的单词重复' }],
  filled: 0, phonetics: 5,
};

const OWN = { id: 'custom:Unit 1', name: 'Unit 1', level: '自定义', total: 24, learning: 0, young: 0, mastered: 3,
  path: 'Quillmere/books/Unit 1.txt', own: true };

// `answers` maps a command to a list of answers given in turn (the last one repeats).
async function openPage(answers, size = {}) {
  const { context, page, errors } = await openPractice(size);
  await scriptBridge(page, answers);
  const sent = (cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
  return { page, errors, sent, close: () => context.close() };
}

test('a dropped list is previewed first, then asks about the name, keeps both, and shows the library', async () => {
  const books = await (async () => {
    const p = await openPage({});
    const list = await p.page.evaluate(() => window.__nimbra__.invoke('book.list'));
    await p.close();
    return list;
  })();
  const p = await openPage({
    'book.preview': [PREVIEW],
    'book.import': [{ conflict: true, name: 'Unit 1' },
      { id: 'custom:Unit 1 (2)', name: 'Unit 1 (2)', total: 24, encoding: 'GB18030', skipped: 2 }],
    'book.list': [books.concat([OWN, { ...OWN, id: 'custom:Unit 1 (2)', name: 'Unit 1 (2)', mastered: 0 }])],
  });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/Unit 1.txt', x: 5, y: 5 }));
  await p.page.waitForSelector('#importPreview.open');
  assert.deepEqual(await p.sent('book.import'), []);  // nothing before the learner says so
  assert.equal(await p.page.locator('#previewTitle').textContent(), '导入「Unit 1」');
  assert.equal(await p.page.locator('#previewSummary').textContent(),
    '共 24 个词 · 按 GB18030 编码读取 · 列：单词、词性、音标、释义、例句');
  assert.equal(await p.page.locator('#previewFilled').textContent(), '5 个音标取自内置词库');
  assert.deepEqual(await p.page.$$eval('#previewRows tr', (rows) => rows.map((r) => [...r.children].map((c) => c.textContent))), [
    ['单词', '音标', '释义', '例句'],
    ['abandon', '/əˈbændən/', 'v. 放弃；抛弃；n. 放任', 'He abandoned the car.'],
    ['look forward to', '', '盼望', ''],
    ['……还有 22 个词'],
  ]);
  assert.ok(await p.page.locator('#previewSkippedList').isHidden());
  await p.page.click('#previewSkippedShow');
  assert.deepEqual(await p.page.$$eval('#previewSkippedList li', (items) => items.map((i) => i.textContent)),
    ['第 3 行：苹果,apple? —— 没有英文单词', '第 9 行：abandon,又一个 —— 与第 2 行的单词重复']);
  await p.page.screenshot({ path: path.join(SHOTS, 'import-preview.png') });
  for (const [width, height] of [[640, 480], [1920, 1080]]) {
    await resize(p.page, width, height);
    const box = await p.page.locator('#importPreview').boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
      `the preview fits ${width}×${height}`);
    await p.page.screenshot({ path: path.join(SHOTS, `import-preview-${width}x${height}.png`) });
  }
  await p.page.keyboard.press('q');  // keys wait while it shows
  await p.page.click('#previewImport');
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
  assert.deepEqual(cards.slice(-3),
    ['lib-card with-action|Unit 1', 'lib-card with-action|Unit 1 (2)', 'lib-card lib-import|＋ 导入词库']);
  assert.equal(await p.page.locator('.lib-remove').count(), 2);
  await p.page.screenshot({ path: path.join(SHOTS, 'library-own-lists.png') });
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('a spreadsheet is read on the page and its rows go back to be imported', async () => {
  const sheet = fs.readFileSync(path.join(__dirname, '..', '..', 'fixtures', 'week3.xlsx')).toString('base64');
  const p = await openPage({
    'book.preview': [{ sheet }, { ...PREVIEW, name: 'week3', exists: false, encoding: 'xlsx', skipped: 0, skippedLines: [] }],
    'book.import': [{ id: 'custom:week3', name: 'week3', total: 3, encoding: 'xlsx', skipped: 0 }],
    'book.list': [[OWN]],
  });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/week3.xlsx', x: 5, y: 5 }));
  await p.page.waitForSelector('#importPreview.open');
  const rows = [['序号', '单词', '词性', '释义', '例句'], ['1', 'abandon', 'v.', '放弃\n抛弃', "Don't abandon hope."],
    ['2', 'look forward to', '', '盼望', ''], ['3', 'rock ’n’ roll', '', '摇滚乐', '']];
  assert.deepEqual(await p.sent('book.preview'), [{ path: '/home/learner/week3.xlsx' },
    { path: '/home/learner/week3.xlsx', rows }]);
  assert.match(await p.page.locator('#previewSummary').textContent(), /Excel 表格/);
  assert.ok(await p.page.locator('#previewSkipped').isHidden());
  await p.page.click('#previewImport');
  await p.page.waitForSelector('#library.open');
  assert.deepEqual(await p.sent('book.import'), [{ path: '/home/learner/week3.xlsx', onConflict: 'ask', rows }]);
  assert.match(await p.page.locator('#noticeToast').textContent(), /已导入「week3」：3 个词$/);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('a spreadsheet the page cannot read is said so, and nothing is imported', async () => {
  const p = await openPage({ 'book.preview': [{ sheet: Buffer.from('PK\x03\x04 broken').toString('base64') }] });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/bad.xlsx', x: 5, y: 5 }));
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('无法读取这个表格文件'));
  assert.ok(await p.page.locator('#importPreview').isHidden());
  assert.deepEqual(await p.sent('book.import'), []);
  await p.close();
});

test('removing an own list takes two clicks and never switches books by itself', async () => {
  const p = await openPage({
    'book.list': [[OWN]],
    'book.remove': [{ book: 'cet6', name: '六级 CET-6', total: 10, mastered: 0 }],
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
    'file.choose': [{}],
    'progress.restore': [{ words: 812, history: true, lists: 2, recordings: 0, keptAs: 'words.json.before-restore',
      book: 'cet4', bookName: '四级 CET-4', total: 3820, mastered: 640, due: 12, today: 17,
      settings: { mode: 'dictation', accent: 'en-GB', sound: true, dailyGoal: 50 } }],
    'progress.export': [{ started: true }],
    'book.export': [{ words: 3820 }],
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
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('正在导出进度'));
  assert.deepEqual(await p.sent('progress.export'), [{ path: '/b/q.zip' }]);
  // Written while practice goes on: the outcome comes when it is done.
  await p.page.evaluate(() => window.__preview.emit('progress.exported', { ok: true, path: '/b/q.zip', words: 812, history: true, lists: 0 }));
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('已导出进度：812 个词的记录和学习记录'));

  await p.page.click('#setExportList');
  await p.page.evaluate(() => window.__preview.emit('file.chosen', { purpose: 'exportList', path: '/b/CET-4.csv' }));
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('已导出词库：3820 个词'));
  assert.deepEqual(await p.sent('book.export'), [{ path: '/b/CET-4.csv' }]);
  assert.deepEqual((await p.sent('file.choose')).slice(-1), [{ purpose: 'exportList' }]);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('every setting is in view in a 640×480 window, without scrolling', async () => {
  const p = await openPage({}, { width: 640, height: 480 });
  await p.page.click('#settingsBtn');
  const scroll = await p.page.$eval('#settingsPop', (el) => el.scrollHeight - el.clientHeight);
  assert.ok(scroll <= 1, `the settings scroll by ${scroll}px`);
  const box = await p.page.locator('#setReset').boundingBox();
  assert.ok(box && box.y + box.height <= 480, `the reset button ends at ${box && box.y + box.height}`);
  await p.page.screenshot({ path: path.join(SHOTS, 'settings-640x480.png') });
  await p.close();
});

test('where to begin: a book, a way to practise and new words a day, one step each, reachable again', async () => {
  const p = await openPage({}, { width: 640, height: 480 });
  await p.page.click('#settingsBtn');
  await p.page.click('#setWelcome');
  await p.page.waitForSelector('#welcome.open');
  assert.equal(await p.page.locator('#welcomeStep').textContent(), '第 1 步，共 3 步');
  await p.page.waitForSelector('.welcome-choice >> text=四级 CET-4');
  const box = await p.page.locator('#welcome').boundingBox();
  assert.ok(box.y >= 0 && box.y + box.height <= 480, 'the first step fits 640×480');
  await p.page.screenshot({ path: path.join(SHOTS, 'welcome-book-640x480.png') });
  await p.page.keyboard.press('q');  // keys wait while it asks
  assert.equal(await p.page.locator('#typedText').textContent(), '');
  await p.page.click('.welcome-choice >> text=四级 CET-4');
  await p.page.waitForFunction(() => document.getElementById('welcomeStep').textContent === '第 2 步，共 3 步');
  assert.deepEqual((await p.sent('book.switch')).at(-1), { id: 'cet4' });
  await p.page.click('.welcome-choice >> text=听写');
  await p.page.waitForFunction(() => document.getElementById('welcomeTitle').textContent === '每天学多少个新词？');
  await resize(p.page, 1920, 1080);
  await p.page.screenshot({ path: path.join(SHOTS, 'welcome-goal-1920x1080.png') });
  await p.page.click('.welcome-choice >> text=50 个');
  await p.page.waitForSelector('#welcome', { state: 'hidden' });
  assert.deepEqual(await p.sent('settings.set'), [{ mode: 'dictation' }, { newPerDay: 50 }]);
  assert.match(await p.page.locator('#noticeToast').textContent(), /准备好了/);
  assert.equal(await p.page.locator('#setNewPerDay').inputValue(), '50');

  // Any step can be skipped, and the whole of it put off.
  await p.page.click('#settingsBtn');
  await p.page.click('#setWelcome');
  await p.page.click('#welcomeSkip');
  assert.equal(await p.page.locator('#welcomeTitle').textContent(), '怎么练？');
  await p.page.keyboard.press('Escape');
  assert.ok(await p.page.locator('#welcome').isHidden());
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('a plain background can be chosen instead of the pattern', async () => {
  const p = await openPage({});
  await p.page.click('#settingsBtn');
  await p.page.selectOption('#setBackground', 'plain');
  await p.page.waitForFunction(() => document.documentElement.classList.contains('plain-bg'));
  assert.deepEqual((await p.sent('settings.set')).at(-1), { background: 'plain' });
  assert.equal(await p.page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
  await p.page.keyboard.press('Escape');
  await p.page.screenshot({ path: path.join(SHOTS, 'background-plain.png') });
  await p.close();
});

test('the print choices fit any window; the sheet itself is not on screen', async () => {
  const p = await openPage({});
  for (const [width, height] of [[640, 480], [1280, 720], [1920, 1080]]) {
    await resize(p.page, width, height);
    await p.page.click('#settingsBtn');
    await p.page.evaluate(() => document.getElementById('setPrint').scrollIntoView());
    await p.page.click('#setPrint');
    await p.page.waitForSelector('#printPrompt.open');
    const box = await p.page.locator('#printPrompt').boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= height && box.x >= 0 && box.x + box.width <= width,
      `the choices fit ${width}×${height}`);
    assert.equal(await p.page.$eval('#printSheet', (el) => getComputedStyle(el).display), 'none');
    await p.page.screenshot({ path: path.join(SHOTS, `print-choices-${width}x${height}.png`) });
    await p.page.click('#printCancel');
  }
  await p.close();
});

test('a flashcard package: each field taken as guessed, or as the learner chooses, then imported so', async () => {
  const fields = (example) => [{ name: 'Word', sample: 'abandon', role: 'word' },
    { name: 'Meaning', sample: 'v. 放弃', role: 'meaning' },
    { name: 'Example', sample: 'He abandoned the car.', role: example }];
  const package_ = (example) => ({ ...PREVIEW, name: 'IELTS', exists: false, encoding: 'apkg', skippedLines: [],
    skipped: 0, fields: fields(example) });
  const p = await openPage({
    'book.preview': [package_('example'), package_('none')],
    'book.import': [{ id: 'custom:IELTS', name: 'IELTS', total: 24, encoding: 'apkg', skipped: 0, recordings: 20 }],
  });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/IELTS.apkg', x: 5, y: 5 }));
  await p.page.waitForSelector('#importPreview.open');
  assert.deepEqual(await p.page.$$eval('#previewFields select', (s) => s.map((x) => x.value)), ['word', 'meaning', 'example']);
  await p.page.selectOption('#previewFields label:nth-child(3) select', 'none');
  await p.page.waitForFunction(() => document.querySelectorAll('#previewFields select')[2].value === 'none');
  assert.deepEqual((await p.sent('book.preview')).at(-1),
    { path: '/home/learner/IELTS.apkg', fields: ['word', 'meaning', 'none'] });
  await p.page.click('#previewImport');
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('录音朗读'));
  assert.deepEqual((await p.sent('book.import')).at(-1).fields, ['word', 'meaning', 'none']);
  await p.page.screenshot({ path: path.join(SHOTS, 'import-package-fields.png') });
  assert.deepEqual(p.errors, []);
  await p.close();
});

// A package of several decks: the preview says it makes a list of each, the import names them.
test('a flashcard package of two decks is previewed and imported as two lists', async () => {
  const decks = [{ name: 'CET6 - Unit 1', notes: 30 }, { name: 'CET6 - Unit 2', notes: 28 }];
  const p = await openPage({
    'book.preview': [{ ...PREVIEW, name: 'CET6', exists: false, encoding: 'apkg', skippedLines: [], skipped: 0,
      fields: [{ name: 'Word', sample: 'abandon', role: 'word' }, { name: 'Meaning', sample: 'v. 放弃', role: 'meaning' }],
      decks }],
    'book.import': [{ id: 'custom:CET6 - Unit 1', name: 'CET6 - Unit 1', total: 58, encoding: 'apkg', skipped: 0,
      recordings: 0, lists: [{ id: 'custom:CET6 - Unit 1', name: 'CET6 - Unit 1', total: 30 },
        { id: 'custom:CET6 - Unit 2', name: 'CET6 - Unit 2', total: 28 }] }],
  });
  await p.page.evaluate(() => window.__preview.emit('file-dropped', { path: '/home/learner/CET6.apkg', x: 5, y: 5 }));
  await p.page.waitForSelector('#importPreview.open');
  assert.match(await p.page.textContent('#previewFilled'), /按牌组分成 2 个词库：「CET6 - Unit 1」30 个、「CET6 - Unit 2」28 个/);
  await p.page.click('#previewImport');
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('按牌组导入 2 个词库'));
  assert.deepEqual(p.errors, []);
  await p.close();
});

// 同步 as a learner sets up 坚果云: the preset's address and help, what is sent (the password
// only in the call), how the last sync is told, and a sync the program ran bringing settings in.
test('sync: the 坚果云 preset, what is sent, and a sync that brings changes in', async () => {
  const status = (over) => ({ on: true, kind: 'webdav', address: 'https://dav.jianguoyun.com/dav/',
    account: 'learner@example.com', folder: '', name: '家里的电脑', running: false, needsPassword: false,
    passwordKept: 'secret', secretStore: true, changed: false, settings: settingsAnswer({}),
    last: { at: 1798790400, ok: true, error: '', received: 30, sent: 50, from: ['办公室'], newer: [] },
    mastered: 3, total: 5000, due: 2, ...over });
  const off = status({ on: false, kind: '', address: '', account: '', passwordKept: '', name: '家里的电脑',
    last: { at: 0, ok: false, error: '', received: 0, sent: 0, from: [], newer: [] } });
  const p = await openPage({
    'sync.status': [off, status({ changed: true, settings: settingsAnswer({ dailyGoal: 45 }) })],
    'sync.configure': [status({})],
  });
  for (const [width, height] of [[640, 480], [1920, 1080]]) {
    await resize(p.page, width, height);
    await p.page.click('#settingsBtn');
    await p.page.click('#setSync');
    await p.page.waitForSelector('#syncPrompt.open');
    await p.page.waitForFunction(() => document.getElementById('syncState').textContent !== '');
    const box = await p.page.locator('#syncPrompt').boundingBox();
    assert.ok(box.y >= 0 && box.y + box.height <= height && box.x + box.width <= width, `fits ${width}×${height}`);
    if (width === 640) {
      assert.equal(await p.page.inputValue('#syncAddress'), 'https://dav.jianguoyun.com/dav/');
      assert.match(await p.page.textContent('#syncHelp'), /第三方应用管理/);
      assert.equal(await p.page.textContent('#syncState'), '同步没有打开：进度只在这台电脑上。');
      await p.page.fill('#syncAccount', 'learner@example.com');
      await p.page.fill('#syncPassword', 'abcd-efgh');
      await p.page.click('#syncSave');
      await p.page.waitForFunction(() => /上次同步/.test(document.getElementById('syncState').textContent));
      assert.deepEqual((await p.sent('sync.configure')).at(-1), { kind: 'webdav',
        address: 'https://dav.jianguoyun.com/dav/', account: 'learner@example.com', password: 'abcd-efgh',
        name: '家里的电脑' });
      assert.equal(await p.page.inputValue('#syncPassword'), '');
      assert.match(await p.page.textContent('#syncState'), /收到 30 条练习记录（来自办公室）。送出 50 条。/);
      assert.match(await p.page.textContent('#syncState'), /应用密码保存在系统的密码库里/);
    }
    await p.page.screenshot({ path: path.join(SHOTS, `sync-${width}x${height}.png`) });
    await p.page.click('#syncClose');
  }
  // A sync the program ran by itself: its changes are taken in and shown.
  await p.page.evaluate(() => window.__preview.emit('sync.done', { ok: true, received: 4 }));
  await p.page.waitForFunction(() => document.getElementById('setGoal').value === '45');
  assert.deepEqual(p.errors, []);
  await p.close();
});
