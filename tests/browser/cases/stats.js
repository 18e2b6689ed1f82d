// The statistics overlay and the daily goal in a real browser, with the native side's answers
// for a learner with twelve weeks of history.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { openPractice, scriptBridge, settingsAnswer, SHOTS, resize } = require('../support/session');

const DAYS = Array.from({ length: 84 }, (_, i) => (i % 7 === 5 ? 0 : (i * 7) % 45));
const HISTORY = {
  available: true, date: '2026-12-13', goal: 30, streak: 9,
  today: { answers: 18, words: 15, newWords: 6, minutes: 12, accuracy: 0.833 },
  days: DAYS,
  wrongWords: Array.from({ length: 20 }, (_, i) => ({
    word: ['necessary', 'accommodate', 'rhythm', 'embarrass', 'occurrence'][i % 5] + (i < 5 ? '' : i),
    wrongKeys: 40 - i * 2, answers: 9 - (i % 4), pos: 'adj', meaning: '必要的；必需的¦n::必需品',
  })),
};
const SCHEDULE = {
  due: [23, 41, 12, 0, 8, 30, 5, 17, 2, 0, 9, 14, 6, 3],
  books: [
    { id: 'cet4', name: '四级 CET-4', mastered: 1320, total: 4500 },
    { id: 'cet6', name: '六级 CET-6', mastered: 410, total: 5500 },
    { id: '托福', name: '托福', mastered: 0, total: 4800 },
  ],
};

async function openPage({ width = 1120, height = 760, history = HISTORY, schedule = SCHEDULE } = {}) {
  const { context, page, errors } = await openPractice({ width, height });
  await scriptBridge(page, { 'stats.history': [history], 'stats.schedule': [schedule],
    'settings.set': [{ refused: '每日目标请填写 1 到 1000 之间的整数' }, settingsAnswer({ dailyGoal: 45 })] });
  return { page, errors, close: () => context.close() };
}

test('the statistics overlay shows the figures, charts the forecast, and closes with Escape', async () => {
  const p = await openPage();
  const typedBefore = await p.page.locator('#typedText').textContent();
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#statsForecast .uplot canvas');
  const text = (id) => p.page.locator(`#${id}`).textContent();
  assert.equal(await text('sAnswers'), '18');
  assert.equal(await text('sNew'), '6');
  assert.equal(await text('sMinutes'), '12');
  assert.equal(await text('sAccuracy'), '83%');
  assert.equal(await text('sStreak'), '9');
  assert.equal(await text('sGoal'), '15 / 30');
  assert.ok(await p.page.locator('#statsNote').evaluate((n) => n.classList.contains('hidden')));

  // 2026-12-13 is a Sunday: the last column is a whole week ending with today.
  const cells = await p.page.$$eval('#statsHeat i', (is) => is.map((i) => [i.className, i.title]));
  assert.equal(cells.length, 84);
  assert.deepEqual(cells[83], ['h4', '12月13日 · 41 次']);
  assert.equal(cells.filter((c) => c[0] === 'future').length, 0);
  assert.equal(await p.page.locator('#statsWrong li').count(), 20);
  assert.equal(await p.page.locator('#statsBooks .book-bar').count(), 3);

  // Keys go nowhere while it is open; Escape closes it and the word takes letters again.
  await p.page.keyboard.press('q');
  assert.equal(await p.page.locator('#typedText').textContent(), typedBefore);
  await p.page.keyboard.press('Escape');
  assert.equal(await p.page.locator('#statsPanel').isVisible(), false);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('an unavailable history is said, and the rest still shows', async () => {
  const p = await openPage({
    history: { available: false, historyError: 'cannot open history.sqlite3', goal: 30, date: '2026-12-16',
      today: { answers: 0, newWords: 0, minutes: 0, accuracy: 0 }, streak: 0,
      days: new Array(84).fill(0), wrongWords: [] },
  });
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#statsForecast .uplot');
  const note = await p.page.locator('#statsNote').textContent();
  assert.match(note, /学习记录暂不可用（cannot open history.sqlite3）/);
  assert.equal(await p.page.locator('#sAccuracy').textContent(), '—');
  // A Wednesday: four days of the last week are still to come.
  assert.equal(await p.page.locator('#statsHeat i.future').count(), 4);
  assert.equal(await p.page.locator('#statsWrong').textContent(), '还没有拼错过的词。');
  await p.page.screenshot({ path: path.join(SHOTS, 'stats-unavailable.png') });
  await p.page.click('#statsClose');
  assert.equal(await p.page.locator('#statsPanel').isVisible(), false);
  await p.close();
});

test('a history being upgraded is said to be, and shown once it is ready', async () => {
  const preparing = { available: false, preparing: true, goal: 30, date: '2026-12-13',
    today: { answers: 0, words: 0, newWords: 0, minutes: 0, accuracy: 0 }, streak: 0,
    days: new Array(84).fill(0), wrongWords: [] };
  const p = await openPage();
  const word = { word: 'rhythm', phonetic: '', pos: 'n', meaning: '节奏', wrongKeys: 7, lastAt: Math.floor(Date.now() / 1000) };
  await scriptBridge(p.page, {
    'stats.history': [preparing, HISTORY], 'stats.schedule': [SCHEDULE],
    'errors.list': [{ available: false, preparing: true, total: 0, words: [] }, { available: true, total: 1, words: [word] }],
  });
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#statsForecast .uplot');
  assert.match(await p.page.locator('#statsNote').textContent(), /正在整理学习记录/);
  await p.page.screenshot({ path: path.join(SHOTS, 'stats-preparing.png') });
  await p.page.waitForFunction(() => document.getElementById('sAnswers').textContent === '18');
  assert.ok(await p.page.locator('#statsNote').evaluate((n) => n.classList.contains('hidden')));

  await p.page.click('#statsErrors');
  await p.page.waitForSelector('#errorsRows .errors-empty');
  assert.match(await p.page.locator('#errorsRows').textContent(), /正在整理学习记录/);
  // Its one line spans the columns shown, where the phonetics are hidden too: no column more.
  await resize(p.page, 640, 480);
  const gap = await p.page.evaluate(() => {
    const heads = [...document.querySelectorAll('.errors-table th')].filter((th) => th.offsetParent);
    return document.querySelector('.errors-table').getBoundingClientRect().right -
      heads[heads.length - 1].getBoundingClientRect().right;
  });
  assert.ok(Math.abs(gap) <= 1, `the header ends ${gap}px before the table`);
  await p.page.screenshot({ path: path.join(SHOTS, 'errors-preparing-640x480.png') });
  await p.page.waitForSelector('#errorsRows tr.e-row');
  assert.equal(await p.page.locator('#errorsCount').textContent(), '1 个词');
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('the overlay fits every window from 640×480', async () => {
  const p = await openPage();
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#statsForecast .uplot canvas');
  for (const [width, height] of [[640, 480], [800, 600], [1120, 760], [1920, 1080]]) {
    await resize(p.page, width, height);
    // Nothing wider than the window: the panel scrolls down, never sideways.
    const overflow = await p.page.evaluate(() => {
      const body = document.querySelector('.stats-body');
      return body.scrollWidth - body.clientWidth;
    });
    assert.ok(overflow <= 0, `${width}×${height}: ${overflow}px wider than the panel`);
    await p.page.screenshot({ path: path.join(SHOTS, `stats-${width}x${height}.png`) });
  }
  await p.close();
});

test('the forecast stays readable for a learner with thousands of reviews due', async () => {
  const due = [14326, 2210, 1980, 0, 1702, 1500, 1200, 900, 850, 700, 650, 400, 320, 100];
  const p = await openPage({ width: 640, height: 480, schedule: { ...SCHEDULE, due } });
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#statsForecast .uplot canvas');
  await p.page.locator('#statsForecast').scrollIntoViewIfNeeded();
  // The count axis holds its widest label: the plot starts right of it.
  const room = await p.page.evaluate(() => {
    const over = document.querySelector('#statsForecast .u-over');
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = '12px ' + getComputedStyle(document.body).fontFamily;
    return { axis: over.offsetLeft, label: ctx.measureText('16,000').width };
  });
  assert.ok(room.axis >= room.label + 6, `axis ${room.axis}px for a label of ${room.label}px`);
  await p.page.screenshot({ path: path.join(SHOTS, 'stats-many-due.png') });
  await p.close();
});

test('the day labels of the forecast never run into each other, from 640 to 1920 wide', async () => {
  for (const [width, height] of [[640, 480], [1120, 760], [1366, 768], [1920, 1080]]) {
    const p = await openPage({ width, height });
    // Each label the chart writes, with the room it takes.
    await p.page.evaluate(() => {
      window.__labels = [];
      const fillText = CanvasRenderingContext2D.prototype.fillText;
      CanvasRenderingContext2D.prototype.fillText = function (text, x, y, ...rest) {
        if (this.canvas.closest('#statsForecast')) {
          const w = this.measureText(text).width;
          const left = this.textAlign === 'center' ? x - w / 2 : this.textAlign === 'right' ? x - w : x;
          window.__labels.push({ text: String(text), y, left, right: left + w });
        }
        return fillText.call(this, text, x, y, ...rest);
      };
    });
    await p.page.click('#statsBtn');
    await p.page.waitForSelector('#statsForecast .uplot canvas');
    const labels = await p.page.evaluate(() => window.__labels);
    const bottom = Math.max(...labels.map((l) => l.y));
    const days = labels.filter((l) => l.y === bottom && l.text).sort((a, b) => a.left - b.left);
    assert.ok(days.length >= 2, `${width}px: day labels ${JSON.stringify(days)}`);
    for (let i = 1; i < days.length; i++) {
      assert.ok(days[i - 1].right < days[i].left,
        `${width}px: "${days[i - 1].text}" runs into "${days[i].text}"`);
    }
    await p.close();
  }
});

test('the daily goal: set in the settings, shown beside 今日词, nonsense refused', async () => {
  const p = await openPage();
  await p.page.click('#settingsBtn');
  await p.page.fill('#setGoal', '0');
  await p.page.press('#setGoal', 'Enter');
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('1 到 1000'));
  assert.equal(await p.page.inputValue('#setGoal'), '30');
  await p.page.fill('#setGoal', '45');
  await p.page.press('#setGoal', 'Enter');
  await p.page.waitForFunction(() => document.getElementById('stGoal').textContent === '/45');
  const sent = await p.page.evaluate(() => window.__calls.filter((c) => c[0] === 'settings.set').map((c) => c[1]));
  // The native side keeps the rule: the page sends what was typed and shows the answer.
  assert.deepEqual(sent, [{ dailyGoal: 0 }, { dailyGoal: 45 }]);
  await p.close();
});

test('the error book as a list: each word with what it needs, practised or exported from there', async () => {
  const now = Math.floor(Date.now() / 1000);
  const words = [
    { word: 'rhythm', phonetic: '/ˈrɪðəm/', pos: 'n', meaning: '节奏；韵律¦v::使有节奏', wrongKeys: 7, lastAt: now },
    { word: 'accommodate', phonetic: '/əˈkɒmədeɪt/', pos: 'v', meaning: '容纳；向…提供住处', wrongKeys: 12, lastAt: now - 86400 },
    { word: 'zeitgeist', phonetic: '', pos: '', meaning: '', wrongKeys: 0, lastAt: now - 400 * 86400 },
  ];
  const p = await openPage();
  await scriptBridge(p.page, {
    'stats.history': [HISTORY], 'stats.schedule': [SCHEDULE],
    'errors.list': [{ available: true, total: 3, words }],
    'book.switch': [{ id: '错词本', name: '错词本', total: 3, mastered: 0 }],
    'word.next': [{ id: 'rhythm', spelling: 'rhythm', pos: 'n', meaning: '节奏', slot: 0 }],
    'file.choose': [{}],
  });
  await p.page.click('#statsBtn');
  await p.page.click('#statsErrors');
  await p.page.waitForSelector('#errorsRows tr.e-row:nth-child(4)'); // after the spacer above
  assert.equal(await p.page.locator('#statsPanel').isVisible(), false);
  const rows = await p.page.$$eval('#errorsRows tr.e-row', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(rows[0], ['rhythm', '/ˈrɪðəm/', 'n. 节奏；韵律；v. 使有节奏', '7', '今天']);
  assert.equal(rows[1][4], '昨天');
  assert.equal(rows[2][2], '（词库里没有释义）');
  assert.match(rows[2][4], /^\d{4}年\d+月\d+日$/);
  assert.equal(await p.page.locator('#errorsCount').textContent(), '3 个词');
  for (const [width, height] of [[640, 480], [1920, 1080]]) {
    await resize(p.page, width, height);
    const overflow = await p.page.evaluate(() => document.body.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${width}×${height}: ${overflow}px wider than the window`);
    // The header's columns are the table's, and every cell not cut on purpose (word, phonetics)
    // holds its text.
    const fit = await p.page.evaluate(() => {
      const table = document.querySelector('.errors-table').getBoundingClientRect();
      const heads = [...document.querySelectorAll('.errors-table th')].filter((th) => th.offsetParent);
      const cut = [...document.querySelectorAll('#errorsRows tr.e-row td')]
        .filter((td) => td.offsetParent && !/e-word|e-phonetic/.test(td.className) && td.scrollWidth > td.clientWidth + 1)
        .map((td) => td.textContent);
      return { gap: table.right - heads[heads.length - 1].getBoundingClientRect().right, cut };
    });
    assert.ok(Math.abs(fit.gap) <= 1 && fit.cut.length === 0, `${width}×${height}: ${JSON.stringify(fit)}`);
    await p.page.screenshot({ path: path.join(SHOTS, `errors-${width}x${height}.png`) });
  }
  await p.page.click('#errorsExport');
  await p.page.click('#errorsPractice');
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === 'rhythm');
  const sent = await p.page.evaluate(() => window.__calls.map((c) => c[0] + ' ' + JSON.stringify(c[1] || {})));
  assert.ok(sent.includes('file.choose {"purpose":"exportErrors"}'), sent.join('\n'));
  assert.ok(sent.includes('book.switch {"id":"错词本"}'), sent.join('\n'));
  assert.equal(await p.page.locator('#errorsPanel').isVisible(), false);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('the error list is drawn while the statistics are read, opens at once, and is asked again', async () => {
  const now = Math.floor(Date.now() / 1000);
  const rhythm = { word: 'rhythm', phonetic: '', pos: 'n', meaning: '节奏', wrongKeys: 7, lastAt: now };
  const synced = { word: 'embarrass', phonetic: '', pos: 'v', meaning: '使尴尬', wrongKeys: 2, lastAt: now };
  const p = await openPage();
  await scriptBridge(p.page, {
    'stats.history': [HISTORY], 'stats.schedule': [SCHEDULE],
    'errors.list': [{ available: true, total: 1, words: [rhythm] }, { available: true, total: 2, words: [synced, rhythm] }],
  });
  await p.page.click('#statsBtn');
  await p.page.waitForSelector('#errorsRows tr.e-row', { state: 'attached' });
  assert.equal(await p.page.locator('#errorsPanel').isVisible(), false);
  await p.page.click('#statsErrors');
  // Shown as it was drawn, before any answer could come.
  assert.equal(await p.page.locator('#errorsRows tr.e-row').first().isVisible(), true);
  assert.equal(await p.page.locator('#errorsCount').textContent(), '1 个词');
  await p.page.waitForFunction(() => document.getElementById('errorsCount').textContent === '2 个词');
  assert.equal(await p.page.locator('#errorsRows tr.e-row td.e-word').first().textContent(), 'embarrass');
  assert.equal(await p.page.locator('#statsPanel').isVisible(), false);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('a heavy learner\'s thousand error words: what can be seen is drawn, in order, wherever it scrolls', async () => {
  const now = Math.floor(Date.now() / 1000);
  // Every seventh meaning wraps over lines: no row height can be assumed.
  const long = '词；单词；话语；言语；诺言；消息；命令；口令；传闻；音讯；谈话；简短的交谈；保证'.repeat(3);
  const words = Array.from({ length: 1000 }, (_, i) => ({
    word: 'word' + i, phonetic: '/wɜːd/', pos: 'n', meaning: i % 7 ? '词；单词¦v::措辞' : long,
    wrongKeys: i % 9, lastAt: now - i * 3600 }));
  const p = await openPage({ width: 1024, height: 700 });
  await scriptBridge(p.page, { 'errors.list': [{ available: true, total: 1000, words }] });
  const frames = () => p.page.evaluate(() => new Promise((r) =>
    requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
  // The rows in the page, and those within the scroller's box below its header: whether they
  // are consecutive words and fill the box.
  const view = () => p.page.evaluate(() => {
    const scroller = document.querySelector('#errorsPanel .errors-body');
    const box = scroller.getBoundingClientRect();
    const headed = box.top + document.querySelector('.errors-table thead').getBoundingClientRect().height;
    const rows = [...document.querySelectorAll('#errorsRows tr.e-row')];
    const index = rows.map((r) => Number(r.cells[0].textContent.slice(4)));
    const seen = rows.filter((r) => { const b = r.getBoundingClientRect(); return b.bottom > headed && b.top < box.bottom; });
    const ends = seen.length ? [seen[0].getBoundingClientRect().top, seen[seen.length - 1].getBoundingClientRect().bottom] : [0, 0];
    return {
      count: rows.length,
      inOrder: index.every((v, i) => i === 0 || v === index[i - 1] + 1),
      top: seen.length ? Number(seen[0].cells[0].textContent.slice(4)) : -1,
      last: index[index.length - 1],
      filled: ends[0] <= headed + 1 && (ends[1] >= box.bottom - 1 || index[index.length - 1] === 999),
      atBottom: Math.abs(scroller.scrollTop + scroller.clientHeight - scroller.scrollHeight) <= 1,
    };
  });
  const scrollTo = (y) => p.page.evaluate((to) => {
    const scroller = document.querySelector('#errorsPanel .errors-body');
    scroller.scrollTop = to === 'end' ? scroller.scrollHeight : to === 'middle' ? scroller.scrollHeight / 2 : scroller.scrollTop + to;
  }, y);
  await p.page.click('#statsBtn');
  await p.page.click('#statsErrors');
  await p.page.waitForSelector('#errorsRows tr.e-row');
  let v = await view();
  assert.ok(v.count < 100 && v.inOrder && v.top === 0 && v.filled, JSON.stringify(v));
  // To the end, as a dragged scroll bar goes: the last word is there, at the bottom.
  await scrollTo('end');
  await frames();
  await scrollTo('end');
  await frames();
  v = await view();
  assert.ok(v.count < 100 && v.inOrder && v.last === 999 && v.filled && v.atBottom, JSON.stringify(v));
  // From the middle up, a wheel's turn at a time, over rows never measured: the words move
  // by a few at each turn, never jump.
  await scrollTo('middle');
  await frames();
  v = await view();
  assert.ok(v.inOrder && v.filled && v.top > 300 && v.top < 700, JSON.stringify(v));
  for (let turn = 0; turn < 12; turn++) {
    const before = v.top;
    await scrollTo(-120);
    await frames();
    v = await view();
    assert.ok(v.inOrder && v.filled && v.top <= before && v.top >= before - 8, `turn ${turn}: ${before} → ${JSON.stringify(v)}`);
  }
  // Shown again, the list starts over at its top.
  await p.page.click('#errorsClose');
  await p.page.click('#statsBtn');
  await p.page.click('#statsErrors');
  await frames();
  v = await view();
  assert.ok(v.count < 100 && v.inOrder && v.top === 0 && v.filled, JSON.stringify(v));
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('待复习 on the main screen opens the forecast of the next two weeks', async () => {
  const p = await openPage({ width: 640, height: 480 });
  await p.page.click('#dueBtn');
  await p.page.waitForSelector('#statsForecast .uplot canvas');
  assert.ok(await p.page.locator('#statsForecast').isVisible());
  const box = await p.page.locator('#statsForecast').boundingBox();
  assert.ok(box && box.y >= 0 && box.y < 480, `the forecast is in view (${box && box.y})`);
  await p.close();
});

test('how well each schedule foretold recall: shown once made, and a fit asked for', async () => {
  const p = await openPage();
  const made = {
    available: true, working: false, scheduler: 'fsrs', needed: 400, judged: 1234,
    model: { logLoss: 0.3512, rmse: 0.0481, reviews: 1234 }, ease: { logLoss: 0.6021, rmse: 0.1733, reviews: 1234 },
    retention30: 0.874, predicted30: 0.902, reviews30: 321,
    fit: { at: Math.floor(Date.now() / 1000), reviews: 987, used: true, logLoss: 0.3401, defaultLogLoss: 0.3622 },
  };
  await scriptBridge(p.page, { 'stats.history': [HISTORY], 'stats.schedule': [SCHEDULE],
    'stats.memory': [{ available: true, working: true, scheduler: 'fsrs', needed: 400 }, made],
    'memory.fit': [{ ...made, working: true }] });
  await p.page.click('#statsBtn');
  await p.page.waitForFunction(() => document.getElementById('memoryFacts').textContent.includes('正在计算'));
  await p.page.waitForFunction(() => document.getElementById('mFsrsLoss').textContent === '0.351');
  assert.equal(await p.page.locator('#mSm2Rmse').textContent(), '0.173');
  // In plain words first; the figures behind 详情.
  assert.equal(await p.page.locator('#mPredicted').textContent(), '90%');
  assert.equal(await p.page.locator('#mActual').textContent(), '87%');
  assert.equal(await p.page.locator('#mFsrsLoss').isVisible(), false);
  const facts = await p.page.locator('#memoryFacts').textContent();
  assert.match(facts, /近 30 天复习 321 次，记住 87%/);
  assert.match(facts, /按你的 987 次复习调整，预测更准（0\.340 对默认 0\.362），正在使用/);
  assert.equal(await p.page.locator('#statsForecastBy').textContent(), '（按 FSRS）');
  await p.page.locator('.memory-details summary').click();
  assert.equal(await p.page.locator('#mFsrsLoss').isVisible(), true);
  await p.page.locator('#statsFit').scrollIntoViewIfNeeded();
  await p.page.screenshot({ path: path.join(SHOTS, 'stats-memory.png') });
  await p.page.click('#statsFit');
  await p.page.waitForFunction(() => window.__calls.some((c) => c[0] === 'memory.fit'));
  assert.deepEqual(p.errors, []);
  await p.close();
});
