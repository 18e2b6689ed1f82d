// The page in a real browser, against its preview back-end, doing what a learner does.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { FAKE_SPEECH } = require('../support/browser');
const { shared, openPractice, scriptBridge, SHOTS, resize } = require('../support/session');

// A fresh page with the practice loop running; `calls` records every bridge command sent.
async function openPage(options = {}) {
  const { context, page, errors } = await openPractice(options);
  await scriptBridge(page);
  return {
    page,
    errors,
    text: (id) => page.locator(`#${id}`).textContent(),
    calls: () => page.evaluate(() => window.__calls),
    close: () => context.close(),
  };
}

const hasChinese = (s) => /[\u3400-\u9fff]/.test(s);

async function wrongKeyFor(word) {
  const letters = 'qjxzvkwy';
  return [...letters].find((c) => c !== word[0].toLowerCase());
}

test('the page boots into a word with its Chinese meaning', async () => {
  const p = await openPage();
  const word = await p.text('wordText');
  assert.match(word, /^[A-Za-z][A-Za-z' -]*$/);
  assert.ok(hasChinese(await p.text('wordMeaning')));
  assert.equal(await p.text('avatarStatus'), '输入中');
  assert.equal(await p.text('bookTab'), 'CET-6');
  assert.equal(await p.text('counterProgress'), `0 / ${word.length}`);
  assert.equal(await p.text('pendingText'), word);
  assert.deepEqual(p.errors, []);
  // Every control is set in one of the theme's type stacks, none in the browser's control font.
  const untyped = await p.page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const stacks = ['--font-ui', '--font-serif', '--font-mono'].map((t) => {
      const probe = document.createElement('span');
      probe.style.fontFamily = `var(${t})`;
      document.body.appendChild(probe);
      const family = getComputedStyle(probe).fontFamily;
      probe.remove();
      return family;
    });
    return [...document.querySelectorAll('button, input, select, textarea')]
      .filter((el) => !stacks.includes(getComputedStyle(el).fontFamily))
      .map((el) => `${el.id || el.className}: ${getComputedStyle(el).fontFamily}`)
      .concat(root.getPropertyValue('--font-ui') ? [] : ['no --font-ui']);
  });
  assert.deepEqual(untyped, []);
  // The pattern is a picture the page carries, drawn at twice the size it is shown.
  const tile = await p.page.evaluate(async () => {
    const url = getComputedStyle(document.body).backgroundImage.replace(/^url\("?|"?\)$/g, '');
    const img = new Image();
    img.src = url;
    await img.decode();
    return { url, width: img.naturalWidth };
  });
  assert.match(tile.url, /\/img\/tile\.png$/);
  assert.equal(tile.width, 320);
  await p.page.screenshot({ path: path.join(SHOTS, 'page-wide.png') });
  await p.close();
});

test('a wrong key shakes the card and is refused; the right letters finish the word', async () => {
  const p = await openPage();
  const word = await p.text('wordText');
  await p.page.keyboard.press(await wrongKeyFor(word));
  assert.equal(await p.text('typedText'), '');
  assert.match(await p.page.locator('.type-card').getAttribute('class'), /\bshake\b/);
  // The caret stays lit while keys come, and blinks again a moment after the last.
  const blink = () => p.page.evaluate(() => getComputedStyle(document.querySelector('.caret')).animationName);
  assert.equal(await blink(), 'none');
  await p.page.waitForFunction(() => getComputedStyle(document.querySelector('.caret')).animationName === 'caret-blink');
  for (const ch of word) await p.page.keyboard.type(ch);
  await p.page.waitForFunction(() => document.getElementById('stToday').textContent === '1');
  assert.equal(await p.text('stAcc'), '0%');  // one wrong key: finished, not clean
  const grade = (await p.calls()).find(([cmd]) => cmd === 'word.grade')[1];
  assert.equal(grade.typed, word);
  assert.equal(grade.errorCount, 1);
  assert.equal(grade.slot, 0);
  // Spoken twice, then the next word arrives.
  await p.page.waitForFunction((w) => window.__spoken.length >= 2 && document.getElementById('wordText').textContent !== w
    || window.__calls.filter((c) => c[0] === 'word.next').length >= 2, word);
  assert.deepEqual(await p.page.evaluate(() => window.__spoken.slice(0, 2)), [word, word]);
  assert.equal(await p.text('avatarStatus'), '输入中');
  await p.page.screenshot({ path: path.join(SHOTS, 'page-after-answer.png') });
  await p.close();
});

test('hint, next and the Down arrow', async () => {
  const p = await openPage();
  const word = await p.text('wordText');
  await p.page.click('#hintBtn');
  assert.equal(await p.text('typedText'), word[0]);
  assert.equal(await p.text('counterProgress'), `1 / ${word.length}`);

  await p.page.click('#nextBtn');
  await p.page.waitForFunction(() => document.getElementById('stToday').textContent === '1');
  const skip = (await p.calls()).find(([cmd]) => cmd === 'word.skip')[1];
  assert.deepEqual(skip, { id: word, slot: 0 });
  await p.page.waitForFunction(() => document.getElementById('typedText').textContent === '');

  await p.page.keyboard.press('ArrowDown');
  await p.page.waitForFunction(() => document.getElementById('stToday').textContent === '2');
  assert.ok((await p.calls()).some(([cmd]) => cmd === 'word.known'));
  assert.equal(await p.text('stAcc'), '100%');  // a skip and a known word are no typed answers
  await p.close();
});

test('the library lists the books and switching to cet4 shows the CET-4 tab', async () => {
  const p = await openPage();
  await p.page.click('#backBtn');
  assert.match(await p.page.locator('#library').getAttribute('class'), /\bopen\b/);
  await p.page.waitForSelector('#libImport');
  const names = await p.page.locator('.lib-card .name').allTextContents();
  const lists = await p.page.evaluate(() => fetch('/preview/books.json').then((r) => r.json()));
  assert.equal(names.length, lists.length + 1);  // every committed list and the import card
  assert.equal(names.at(-1), '＋ 导入词库');
  assert.ok(names.includes('四级 CET-4'));
  assert.equal(await p.page.locator('.lib-card.active .name').textContent(), '六级 CET-6');
  await p.page.locator('.lib-card', { hasText: '四级 CET-4' }).click();
  await p.page.waitForFunction(() => document.getElementById('bookTab').textContent === 'CET-4');
  assert.doesNotMatch(await p.page.locator('#library').getAttribute('class'), /\bopen\b/);
  assert.deepEqual((await p.calls()).find(([cmd]) => cmd === 'book.switch')[1], { id: 'cet4' });
  assert.ok(hasChinese(await p.text('wordMeaning')));
  await p.close();
});

test('settings toggles send their commands; the popover closes on an outside click', async () => {
  const p = await openPage();
  await p.page.click('#settingsBtn');
  assert.match(await p.page.locator('#settingsPop').getAttribute('class'), /\bopen\b/);
  await p.page.click('#setSound');
  await p.page.click('#setPin');
  await p.page.selectOption('#setVoice', 'slt');
  const sent = (await p.calls()).filter(([cmd]) => cmd === 'settings.set' || cmd === 'window.pin');
  assert.deepEqual(sent, [['settings.set', { sound: false }], ['window.pin', { on: true }],
    ['settings.set', { voice: 'slt' }]]);
  await p.page.click('.word-card');
  assert.doesNotMatch(await p.page.locator('#settingsPop').getAttribute('class'), /\bopen\b/);
  await p.close();
});

test('the reset needs two clicks within 3 s', async () => {
  const p = await openPage({ clock: true });
  await p.page.click('#settingsBtn');
  await p.page.click('#setReset');
  assert.equal(await p.text('setReset'), '确认重置？');
  await p.page.clock.runFor(3100);
  assert.equal(await p.text('setReset'), '重置进度…');
  await p.page.click('#setReset');
  assert.ok(!(await p.calls()).some(([cmd]) => cmd === 'progress.reset'));
  await p.page.clock.runFor(1000);
  await p.page.click('#setReset');
  assert.equal(await p.text('setReset'), '重置进度…');
  await p.page.waitForFunction(() => window.__calls.some((c) => c[0] === 'progress.reset'));
  await p.close();
});

test('a narrow, tall window stacks the cards; wider or shorter keeps them side by side; all inside the frame', async () => {
  const p = await openPage({ width: 820, height: 900 });
  for (const [width, height, stacked] of [[820, 900, true], [821, 900, false], [820, 899, false],
    [640, 900, true], [640, 760, false], [820, 900, true]]) {
    await resize(p.page, width, height);
    const word = await p.page.locator('.word-card').boundingBox();
    const type = await p.page.locator('.type-card').boundingBox();
    assert.equal(type.y > word.y + word.height - 1, stacked, `${width}×${height}`);
    const fits = await p.page.evaluate(() => {
      const frame = document.querySelector('.frame').getBoundingClientRect();
      const bar = document.querySelector('.bottombar').getBoundingClientRect();
      const card = document.querySelector('.type-card').getBoundingClientRect();
      return card.bottom <= bar.top && bar.bottom <= frame.bottom + 0.5;
    });
    assert.ok(fits, `the cards and the bar inside the frame at ${width}×${height}`);
    if (stacked) await p.page.screenshot({ path: path.join(SHOTS, `page-narrow-${width}x${height}.png`) });
  }
  await p.close();
});

test('the tutor is drawn and moves, and can be seen at every window size', async () => {
  const p = await openPage();
  const clip = await p.page.locator('#avatarCanvas').boundingBox();
  // It rests once nothing has happened for a few seconds; the pointer wakes it.
  await p.page.evaluate(() => document.dispatchEvent(new PointerEvent('pointerdown')));
  const drawn = await p.page.screenshot({ clip });
  await p.page.waitForTimeout(300);
  const later = await p.page.screenshot({ clip });
  await p.page.evaluate(() => { document.getElementById('avatarCanvas').style.visibility = 'hidden'; });
  const blank = await p.page.screenshot({ clip });
  assert.notDeepEqual(drawn, blank);
  assert.notDeepEqual(drawn, later);
  await p.page.evaluate(() => { document.getElementById('avatarCanvas').style.visibility = ''; });
  // However small the canvas, its dots are lit pixels, not glows too faint to see.
  for (const [width, height] of [[1366, 768], [800, 600], [640, 480]]) {
    await resize(p.page, width, height);
    await p.page.waitForTimeout(100);
    const lit = await p.page.evaluate(() => {
      const c = document.getElementById('avatarCanvas');
      const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 96) n++;
      return n;
    });
    assert.ok(lit > 150, `${lit} bright pixels at ${width}×${height}`);
  }
  await p.close();
});

test('the tutor is not drawn while a panel covers it, and moves again when it closes', async () => {
  const p = await openPage();
  const picture = () => p.page.evaluate(() => document.getElementById('avatarCanvas').toDataURL());
  const first = await picture();
  await p.page.waitForFunction((f) => document.getElementById('avatarCanvas').toDataURL() !== f, first);
  await p.page.click('#backBtn');
  await p.page.waitForSelector('#library.open');
  await p.page.waitForTimeout(100);
  const under = await picture();
  await p.page.keyboard.press('ArrowDown');
  await p.page.mouse.click(5, 5);
  await p.page.waitForTimeout(300);
  assert.equal(await picture(), under);
  await p.page.keyboard.press('Escape');
  await p.page.waitForFunction(() => !document.getElementById('library').classList.contains('open'));
  await p.page.waitForTimeout(300);
  assert.notEqual(await picture(), under);
  await p.close();
});

test('without a 2D canvas the tutor is put away and the page works on', async () => {
  const context = await shared.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return this.id === 'avatarCanvas' ? null : getContext.call(this, kind, ...rest);
    };
  });
  await page.addInitScript(FAKE_SPEECH);
  await page.goto(`${shared.server.url}/frontend/index.html`);
  await page.waitForFunction(() => document.getElementById('wordText').textContent !== '—');
  await page.waitForSelector('#avatarCanvas.hidden', { state: 'attached' });
  await page.click('#hintBtn');
  assert.deepEqual(errors, []);
  await context.close();
});
