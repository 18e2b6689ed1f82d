// The practice screen as a learner uses it, in a real browser: no key or click leaves the
// learner on a frozen or failed word, and the word stays in view at every window size.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { openPractice, scriptBridge, pageModule, NO_WEBGL, SHOTS, resize } = require('../support/session');

const phaseIs = (phase) => `document.body.dataset.phase === '${phase}'`;

// Each word is said for `speechMs`, so a test can act while the two repetitions run; with
// null the engine stays silent and never reports back, as it does without an audio device.
async function openPage({ width = 1120, height = 760, speechMs = 50, clock = false, webgl = true } = {}) {
  const sayFor = (ms) => {
    window.speechSynthesis.speak = (u) => {
      window.__spoken.push(u.text);
      if (ms !== null) setTimeout(() => u.onend && u.onend({}), ms);
    };
  };
  const initScripts = [[sayFor, speechMs]];
  if (!webgl) initScripts.push([NO_WEBGL]);
  const { context, page, errors } = await openPractice({ width, height, clock, initScripts });
  await scriptBridge(page);
  const api = {
    page,
    errors,
    text: (id) => page.locator(`#${id}`).textContent(),
    word: () => page.evaluate(async (m) => (await import(m)).state.current.spelling, pageModule('state')),
    sent: (cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd),
    async type(word) {
      for (const ch of word) await page.keyboard.press(ch === ' ' ? 'Space' : ch);
    },
    close: () => context.close(),
  };
  return api;
}

test('traps: no key or click fails, repeats or freezes a word', async (t) => {
  await t.test('Enter after a word finished with a click does not click again', async () => {
    const p = await openPage({ clock: true });
    const first = await p.word();
    for (let i = 0; i < first.length; i++) await p.page.click('#hintBtn');
    await p.page.waitForFunction(phaseIs('reviewing'));
    await p.page.clock.runFor(1000);  // said twice, then the next word
    await p.page.waitForFunction(phaseIs('typing'));
    const second = await p.word();
    await p.page.keyboard.press('Enter');
    await p.page.keyboard.press('Space');
    await p.page.clock.runFor(300);
    assert.equal((await p.sent('word.grade')).length, 1);
    assert.equal((await p.sent('word.skip')).length, 0);
    assert.equal(await p.word(), second);
    assert.equal(await p.page.evaluate(() => document.activeElement.tagName), 'BODY');
    await p.close();
  });

  await t.test('跳过 while the answered word is said moves on at once, grading nothing again', async () => {
    const p = await openPage({ speechMs: 1500, clock: true });
    const word = await p.word();
    await p.type(word);
    await p.page.waitForFunction(phaseIs('reviewing'));
    await p.page.click('#nextBtn');
    await p.page.click('#nextBtn');  // a second click lands on the new word or on nothing
    await p.page.clock.runFor(4500);  // past both repetitions of the old word
    assert.equal((await p.sent('word.grade')).length, 1);
    assert.ok((await p.sent('word.skip')).length <= 1);
    const nexts = (await p.sent('word.next')).length;
    assert.ok(nexts >= 1 && nexts <= 2, `word.next sent ${nexts} times`);
    await p.page.waitForFunction(phaseIs('typing'));
    await p.close();
  });

  await t.test('Escape leaves the word taking letters', async () => {
    const p = await openPage();
    await p.page.keyboard.press('Escape');
    await p.type(await p.word());
    await p.page.waitForFunction(() => window.__calls.some((c) => c[0] === 'word.grade'));
    await p.close();
  });

  await t.test('keys go to the library and the settings while they are open', async () => {
    const p = await openPage();
    const word = await p.word();
    for (const [open, close] of [['#backBtn', 'Escape'], ['#settingsBtn', 'Escape']]) {
      await p.page.click(open);
      await p.type(word.slice(0, 1));
      await p.page.keyboard.press('ArrowRight');
      assert.equal(await p.text('typedText'), '');
      await p.page.keyboard.press(close);
    }
    assert.equal((await p.sent('word.skip')).length, 0);
    assert.equal(await p.page.evaluate(() => document.getElementById('library').classList.contains('open')), false);
    await p.type(word.slice(0, 1));
    assert.equal(await p.text('typedText'), word.slice(0, 1));
    await p.close();
  });

  await t.test('after 听音 the status returns to 输入中', async () => {
    const p = await openPage({ speechMs: 200 });
    await p.page.click('#replayBtn');
    assert.equal(await p.text('avatarStatus'), '发音中');
    await p.page.waitForFunction(() => document.getElementById('avatarStatus').textContent === '输入中');
    await p.page.keyboard.press('ArrowUp');  // the replay key
    await p.page.waitForFunction(() => window.__spoken.length >= 2);
    await p.close();
  });
});

test('the page and its tutor run without WebGL', async () => {
  const p = await openPage({ webgl: false });
  assert.ok((await p.text('wordText')).length > 0);
  await p.type(await p.word());
  await p.page.waitForFunction(() => window.__calls.some((c) => c[0] === 'word.grade'));
  // The tutor is drawn on a 2D canvas (sized to its box once drawn): a remote display keeps it.
  await p.page.waitForFunction(() => document.getElementById('avatarCanvas').width !== 300);
  assert.equal(await p.page.locator('#avatarCanvas.hidden').count(), 0);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('the word, its meaning, the typed letters and the clock fit every window from 640×480', async () => {
  // One page, the window resized under it, as a learner drags its edge.
  const p = await openPage({ width: 640, height: 480 });
  // The longest word of a list, to see it shrink rather than break.
  await scriptBridge(p.page, { 'word.next': [{ id: 'internationalization', spelling: 'internationalization',
    pos: 'n', meaning: '国际化, 国际化的过程¦vt::使国际化¦adj::国际性的', slot: 1 }] });
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === 'internationalization');
  await p.type('inter');
  for (const [width, height] of [[640, 480], [800, 600], [1280, 720], [1366, 768], [1280, 800], [1920, 1080],
    [640, 480]]) {
    await resize(p.page, width, height);
    for (const id of ['wordText', 'wordMeaning', 'typedText', 'pendingText']) {
      const box = await p.page.locator(`#${id}`).boundingBox();
      assert.ok(box, `${id} at ${width}×${height}`);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.5 && box.y + box.height <= height + 0.5,
        `${id} inside ${width}×${height}: ${JSON.stringify(box)}`);
    }
    const word = await p.page.evaluate(() => {
      const el = document.getElementById('wordText');
      return { fits: el.scrollWidth <= el.clientWidth, lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)) };
    });
    assert.ok(word.fits, `the long word fits at ${width}×${height}`);
    assert.ok(await p.page.evaluate(() => document.scrollingElement.scrollHeight <= window.innerHeight + 1),
      `no page scroll at ${width}×${height}`);
    // The cards end above the buttons: nothing covers a button the learner clicks.
    assert.ok(await p.page.evaluate(() => {
      const bar = document.querySelector('.bottombar').getBoundingClientRect();
      return ['.word-card', '.type-card'].every((c) => document.querySelector(c).getBoundingClientRect().bottom <= bar.top);
    }), `the cards above the buttons at ${width}×${height}`);
    // Once the first word is painted, the typing card is held at the height it would take
    // anyway, everything of it inside it; a resize holds it again at its new height.
    await p.page.waitForFunction(() => document.querySelector('.type-card.held'));
    const card = await p.page.evaluate(async (practice) => {
      const el = document.querySelector('.type-card');
      const box = el.getBoundingClientRect();
      const inside = [...el.querySelectorAll('.typed-line, .slider, .counters span')].every((c) => {
        const b = c.getBoundingClientRect();
        return b.top >= box.top - 0.5 && b.bottom <= box.bottom + 0.5 && b.left >= box.left - 0.5 && b.right <= box.right + 0.5;
      });
      const heldHeight = el.classList.contains('held') ? box.height : -1;
      el.classList.remove('held');
      el.style.height = '';
      const freeHeight = el.getBoundingClientRect().height;
      (await import(practice)).holdTypeCard();
      return { held: el.classList.contains('held') && el.getBoundingClientRect().height === freeHeight, heldHeight, freeHeight, inside };
    }, pageModule('practice'));
    assert.deepEqual(card, { held: true, heldHeight: card.freeHeight, freeHeight: card.freeHeight, inside: true },
      `the typing card at ${width}×${height}`);
    if (width === 640) {
      // and the clock goes on ticking in it.
      const shown = await p.text('counterTimer');
      await p.page.waitForFunction((was) => document.getElementById('counterTimer').textContent !== was, shown, { timeout: 3000 });
    }
    await p.page.screenshot({ path: path.join(SHOTS, `practice-${width}x${height}.png`) });
  }
  await p.close();
});

test('dictation: the word is heard, not seen; three wrong keys give a letter; the end shows all', async () => {
  const p = await openPage({ speechMs: 600 });
  await p.page.screenshot({ path: path.join(SHOTS, 'mode-spelling-before.png') });
  const spelling = await p.word();
  await p.type(spelling.slice(0, Math.ceil(spelling.length / 2)));
  await p.page.screenshot({ path: path.join(SHOTS, 'mode-spelling-typing.png') });

  await p.page.click('#settingsBtn');
  await p.page.selectOption('#setMode', 'dictation');
  assert.deepEqual((await p.sent('settings.set')).at(-1), { mode: 'dictation' });
  await p.page.keyboard.press('Escape');
  // The word on screen is hidden at once, and the next words arrive spoken.
  assert.match(await p.text('wordText'), /^[_ \-]+$/);
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(phaseIs('typing'));  // the click left it loading
  const word = await p.word();
  assert.equal((await p.text('wordText')).length, word.length);
  assert.match(await p.text('wordText'), /^[_ \-]+$/);
  assert.match(await p.text('pendingText'), /^[_ \-]+$/);
  await p.page.waitForFunction((w) => window.__spoken.includes(w), word);
  await p.page.screenshot({ path: path.join(SHOTS, 'mode-dictation-before.png') });

  // Three wrong keys on the first letter: it is given, and counted as a hint.
  const wrong = [...'qjxzvkwy'].filter((c) => c !== word[0].toLowerCase()).slice(0, 3);
  for (const k of wrong) await p.page.keyboard.press(k);
  assert.equal(await p.text('typedText'), word[0]);
  await p.type(word.slice(1));
  await p.page.waitForFunction(phaseIs('reviewing'));
  const grade = (await p.sent('word.grade')).at(-1);
  assert.equal(grade.hints, 1);
  assert.equal(grade.errorCount, 3);
  // The whole spelling for a moment, the letter that took the wrong keys marked.
  assert.equal(await p.text('wordText'), word);
  assert.equal(await p.page.locator('#wordText .missed').count(), 1);
  assert.equal(await p.page.locator('#wordText .missed').first().textContent(), word[0]);
  await p.page.screenshot({ path: path.join(SHOTS, 'mode-dictation-after.png') });
  await p.close();
});

test('认识 in dictation is taken once the word is typed cleanly; a slip grades it as usual', async () => {
  const p = await openPage();
  await p.page.click('#settingsBtn');
  await p.page.selectOption('#setMode', 'dictation');
  await p.page.keyboard.press('Escape');
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(phaseIs('typing'));
  let word = await p.word();
  await p.page.keyboard.press('ArrowDown');
  assert.deepEqual(await p.sent('word.known'), []);  // not on the word alone
  assert.equal(await p.text('avatarStatus'), '认识？拼一遍确认');
  assert.equal(await p.page.locator('#knownBtn.armed').count(), 1);
  await p.type(word);
  await p.page.waitForFunction((w) => window.__calls.some((c) => c[0] === 'word.known' && c[1].id === w), word);
  assert.deepEqual(await p.sent('word.grade'), []);

  await p.page.waitForFunction((w) => document.body.dataset.phase === 'typing', word);
  word = await p.word();
  assert.equal(await p.page.locator('#knownBtn.armed').count(), 0);  // each word asks again
  await p.page.click('#knownBtn');
  const wrong = [...'qjxzvkwy'].find((c) => c !== word[0].toLowerCase());
  await p.page.keyboard.press(wrong);
  await p.type(word);
  await p.page.waitForFunction(phaseIs('reviewing'));
  assert.equal((await p.sent('word.grade')).at(-1).errorCount, 1);
  assert.equal((await p.sent('word.known')).length, 1);
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('done moments: the day\'s goal is said once reached, a finished book says when it asks again', async () => {
  const p = await openPage();
  await p.page.evaluate(async (m) => {
    const { state } = await import(m);
    state.dailyGoal = 2;
    state.wordCount = 1;
  }, pageModule('state'));
  await p.type(await p.word());
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('今日目标完成：2 个词'));
  await p.page.screenshot({ path: path.join(SHOTS, 'done-goal.png') });

  const tomorrow = Math.floor(Date.now() / 1000) + 86400;
  await scriptBridge(p.page, { 'word.next': [{ id: '', finished: true, nextReview: tomorrow }] });
  await p.page.waitForFunction(phaseIs('typing'));
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === '全部掌握');
  assert.match(await p.text('wordMeaning'), /的词都已掌握，下次复习：明天。/);
  await p.page.screenshot({ path: path.join(SHOTS, 'done-book.png') });
  await p.page.getByRole('button', { name: '换一本词库' }).click();
  await p.page.waitForSelector('#library.open');
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('copy, then recall: a new word is shown, a review hidden; a skipped recall shows its spelling', async () => {
  const p = await openPage({ speechMs: 400 });
  const ant = { id: 'ant', spelling: 'ant', pos: 'n', meaning: '蚂蚁', phrases: '', phonetic: '', example: '', slot: 0 };
  const cow = { ...ant, id: 'cow', spelling: 'cow', meaning: '奶牛' };
  await scriptBridge(p.page, {
    'word.next': [{ ...ant, show: 'copy' }, { ...ant, show: 'recall' }, { ...cow, show: 'recall' },
      { id: '', done: true, finished: false, dueTomorrow: 4, more: 10 }, { ...cow, show: 'copy' }],
    'word.grade': [{ correct: true, clean: true, mastered: 0, total: 2, due: 1 }],
    'word.skip': [{ mastered: 0, total: 2, due: 1 }],
    'word.moreNew': [{ allowed: 30 }],
  });
  await p.page.click('#nextBtn');  // a skip of the preview's word: shown, so nothing to reveal
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === 'ant');
  assert.equal(await p.text('askTab'), '跟写');
  assert.equal(await p.text('pendingText'), 'ant');
  await p.page.screenshot({ path: path.join(SHOTS, 'recall-copy.png') });
  await p.type('ant');
  // Recalled from its meaning: the spelling is blanks, the meaning is the question.
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === '___', null, { timeout: 10000 });
  assert.equal(await p.text('askTab'), '默写');
  assert.match(await p.text('wordMeaning'), /蚂蚁/);
  assert.equal(await p.text('pendingText'), '___');
  await p.page.screenshot({ path: path.join(SHOTS, 'recall-hidden.png') });
  await p.type('ant');
  await p.page.waitForFunction(phaseIs('reviewing'));
  assert.equal(await p.text('wordText'), 'ant');  // shown once answered
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === '___', null, { timeout: 10000 });
  // Given up: the spelling is shown and said before the next word.
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(phaseIs('reviewing'));
  assert.equal(await p.text('wordText'), 'cow');
  assert.equal(await p.text('typedText'), 'cow');
  await p.page.waitForFunction(() => window.__spoken.includes('cow'));
  await p.page.screenshot({ path: path.join(SHOTS, 'recall-skipped.png') });
  // The day's end: what tomorrow holds, and more new words on request.
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === '今天完成了', null, { timeout: 10000 });
  assert.match(await p.text('wordMeaning'), /明天要复习 4 个词/);
  assert.equal(await p.page.locator('#askTab').isVisible(), false);
  await p.page.screenshot({ path: path.join(SHOTS, 'done-day.png') });
  await p.page.getByRole('button', { name: '再学 10 个新词' }).click();
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === 'cow');
  assert.deepEqual((await p.sent('word.moreNew')).at(-1), { count: 10 });
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('without sound the learner is told once, and dictation says what to go by', async () => {
  const p = await openPage({ speechMs: null, clock: true });
  await p.page.click('#settingsBtn');
  await p.page.selectOption('#setMode', 'dictation');
  await p.page.keyboard.press('Escape');
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(phaseIs('typing'));
  await p.page.clock.runFor(10000);
  await p.page.waitForFunction(() => document.getElementById('noticeToast').textContent.includes('听不到发音'));
  assert.match(await p.text('noticeToast'), /听写时可看释义和空格数/);
  await p.page.evaluate(() => { document.getElementById('noticeToast').textContent = ''; });
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(phaseIs('typing'));
  assert.equal(await p.text('avatarStatus'), '无声音');
  await p.page.clock.runFor(10000);
  assert.equal(await p.text('noticeToast'), '');  // once is enough
  assert.deepEqual(p.errors, []);
  await p.close();
});

test('更多 shows every sense over the card, moving nothing; a click puts it away', async () => {
  const p = await openPage();
  const senses = ['v::使多样, 复写', 'adj::多种多样的, 许多的', 'adv::多方面地', 'n::歧管, 多支管'].join('¦');
  await scriptBridge(p.page, { 'word.next': [{ id: 'manifold', spelling: 'manifold', pos: 'n',
    meaning: '多种多样的东西' + '¦' + senses, slot: 0 }] });
  await p.page.click('#nextBtn');
  await p.page.waitForFunction(() => document.getElementById('wordText').textContent === 'manifold');
  const card = await p.page.locator('.word-card').boundingBox();
  await p.page.click('#meaningMore');
  const shown = await p.page.evaluate(() => {
    const el = document.getElementById('wordMeaning');
    const box = el.getBoundingClientRect();
    const lines = [...el.querySelectorAll('.sense')];
    return { all: el.scrollHeight <= el.clientHeight + 1, inside: lines.every((l) => l.getBoundingClientRect().bottom <= box.bottom + 1), count: lines.length };
  });
  assert.deepEqual(shown, { all: true, inside: true, count: 5 });
  assert.deepEqual(await p.page.locator('.word-card').boundingBox(), card);  // nothing moved
  assert.equal(await p.text('meaningMore'), '收起');
  await p.page.screenshot({ path: path.join(SHOTS, 'meaning-more.png') });
  await p.page.click('#wordMeaning');
  assert.equal(await p.page.locator('#wordMeaning.expanded').count(), 0);
  assert.equal(await p.text('meaningMore'), '更多');
  await p.close();
});

test('撤销 takes the last answer back: the word is asked again and the counts follow', async () => {
  const p = await openPage();
  const first = await p.word();
  await p.type(first);
  await p.page.waitForSelector('#undoBtn.open');
  assert.match(await p.page.getAttribute('#undoBtn', 'title'), new RegExp('已记下：' + first));
  await p.page.waitForFunction((w) => document.body.dataset.phase === 'typing' &&
    document.getElementById('wordText').textContent !== w, first);
  const again = { id: first, spelling: first, pos: 'n', meaning: '再来一次', slot: 0, mode: 'spelling' };
  await scriptBridge(p.page, { 'word.undo': [{ today: 0, mastered: 0, total: 10, due: 0, word: again }] });
  await p.page.keyboard.press('Control+z');
  await p.page.waitForFunction((w) => document.getElementById('wordText').textContent === w &&
    document.body.dataset.phase === 'typing', first);
  assert.match(await p.text('wordMeaning'), /再来一次/);
  assert.equal(await p.text('stToday'), '0');
  const counts = await p.page.evaluate(async (m) => {
    const { state } = await import(m);
    return [state.typedCount, state.correctCount];
  }, pageModule('state'));
  assert.deepEqual(counts, [0, 0]);
  assert.equal(await p.page.locator('#undoBtn.open').count(), 0);
  await p.page.keyboard.press('Control+z');  // one answer back, not two
  assert.equal((await p.sent('word.undo')).length, 1);

  // A skip is offered back too, by the button.
  await p.page.click('#nextBtn');
  await p.page.waitForSelector('#undoBtn.open');
  assert.match(await p.page.getAttribute('#undoBtn', 'title'), new RegExp('已跳过（记为不会）：' + first));
  for (const [width, height] of [[640, 480], [1120, 760]]) {
    await resize(p.page, width, height);
    await p.page.screenshot({ path: path.join(SHOTS, `undo-offer-${width}x${height}.png`) });
  }
  await p.page.click('#undoBtn');
  await p.page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'word.undo').length === 2);
  assert.deepEqual(p.errors, []);
  await p.close();
});
