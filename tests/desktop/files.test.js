// The learner's own list and a backup on the real program, the file dialog answered through
// the host's test hook: the list is imported into the learner's folder and practised; a backup
// exported, progress reset, and the backup restored; all in a folder whose name is not UTF-8.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By } = require('selenium-webdriver');
const d = require('./support/desktop');

let display;
test.before(async () => { display = await d.startDisplay(); });
test.after(() => display?.stop());

// The real program for one test, in a home of its own, its first word shown: `use` gets the
// home, the WebDriver session and a reader of an element's text; then all of it is stopped
// and removed, whatever happened.
function withProgram(use) {
  return d.withDrivenProgram(display, d.makeHome(), use);
}

test('import a list through the file dialog, back up, reset and restore', async () => {
  await withProgram(async ({ home, driver, text }) => {
    const click = (id) => d.click(driver, By.id(id));
    const progress = (check, what) => d.waitFor(() => { const p = home.readProgress(); return p && check(p) ? p : null; }, { what });

    // A GB18030 list (苹果 / 香蕉), as many Chinese teachers' files are, in a folder named on
    // Windows: its name (资料) is GBK bytes, not UTF-8.
    const folder = Buffer.concat([Buffer.from(home.dir + '/'), Buffer.from([0xD7, 0xCA, 0xC1, 0xCF])]);
    fs.mkdirSync(folder);
    const inFolder = (name) => Buffer.concat([folder, Buffer.from('/' + name)]);
    const list = inFolder('Unit 7.txt');
    fs.writeFileSync(list, Buffer.concat([Buffer.from('apple\t'), Buffer.from([0xC6, 0xBB, 0xB9, 0xFB]),
      Buffer.from('\r\nbanana\t'), Buffer.from([0xCF, 0xE3, 0xBD, 0xB6]), Buffer.from('\r\n')]));
    home.choose(list);
    await click('backBtn');
    await click('libImport');
    await d.waitFor(async () => /共 2 个词/.test(await text('previewSummary')), { what: 'the preview' });
    await click('previewImport');
    await d.waitFor(() => driver.executeScript(
      "return [...document.querySelectorAll('.lib-card .name')].some((n) => n.textContent === 'Unit 7')"),
    { what: 'the imported list in the library' });
    const stored = fs.readFileSync(path.join(home.env.XDG_DATA_HOME, 'Quillmere', 'books', 'Unit 7.txt'), 'utf8');
    // The file's meanings, the built-in lists' phonetics.
    assert.match(stored, /^# Unit 7\napple\t苹果\t\t\/[^\n]+\/\nbanana\t香蕉\t\t\/[^\n]+\/\n$/);
    assert.match(await text('noticeToast'), /GB18030/);
    await d.click(driver, By.xpath("//div[contains(@class,'lib-card')][div[@class='name' and text()='Unit 7']]"));
    await d.waitFor(async () => (await text('bookTab')) === 'UNIT 7', { what: 'the list opened' });
    const word = await text('wordText');
    assert.ok(['apple', 'banana'].includes(word));
    await driver.actions().sendKeys(...word).perform();
    await progress((p) => p.words[word] && p.words[word].learning === 1, 'the copy saved');

    // Back up, reset, restore.
    const backup = inFolder('backup.zip');
    home.choose(backup);
    await click('settingsBtn');
    await click('setExport');
    await d.waitFor(() => fs.existsSync(backup), { what: 'the backup file' });
    await click('setReset');
    await click('setReset');
    await progress((p) => Object.keys(p.words).length === 0, 'the reset progress');
    assert.equal(await text('stAcc'), '100%');  // the session's figures start again too
    await click('setRestore');
    await click('setRestore');
    await progress((p) => p.words[word] && p.words[word].learning === 1, 'the restored progress');
    await d.waitFor(async () => /已恢复进度/.test(await text('noticeToast')), { what: 'the restore notice' });
    assert.ok(fs.existsSync(home.progressFile + '.before-restore'));
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-restored.png'), Buffer.from(await driver.takeScreenshot(), 'base64'));
  });
});

test('an Excel list is read in the web view and imported with its examples apart', async () => {
  await withProgram(async ({ home, driver, text }) => {
    home.choose(path.join(__dirname, '..', 'fixtures', 'week3.xlsx'));
    await d.click(driver, By.id('backBtn'));
    await d.click(driver, By.id('libImport'));
    await d.waitFor(async () => /共 3 个词 · Excel 表格/.test(await text('previewSummary')), { what: 'the preview' });
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-import-preview.png'), Buffer.from(await driver.takeScreenshot(), 'base64'));
    await d.click(driver, By.id('previewImport'));
    const file = path.join(home.env.XDG_DATA_HOME, 'Quillmere', 'books', 'week3.txt');
    await d.waitFor(() => fs.existsSync(file), { what: 'the imported list' });
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    assert.equal(lines[0], '# week3');
    assert.match(lines[1], /^abandon\tv::放弃¦抛弃\t\t[^\t]*\tDon't abandon hope\.$/);
    assert.match(lines[2], /^look forward to\t盼望/);
    assert.match(lines[3], /^rock 'n' roll\t摇滚乐/);
  });
});

// Word and PDF lists as teachers hand them out, made here: read in the web view by its own
// parsers, then imported as any list is.
test('Word and PDF lists are read in the web view; a scanned PDF is refused saying so', async () => {
  const { makeDocx } = require('./support/docx');
  await withProgram(async ({ home, driver, text }) => {
    const books = path.join(home.env.XDG_DATA_HOME, 'Quillmere', 'books');
    const imported = async (file, summary, name) => {
      home.choose(file);
      await d.click(driver, By.id('libImport'));
      await d.waitFor(async () => summary.test(await text('previewSummary')), { what: 'the preview of ' + name });
      await d.click(driver, By.id('previewImport'));
      const list = path.join(books, name + '.txt');
      await d.waitFor(() => fs.existsSync(list), { what: 'the imported ' + name });
      return fs.readFileSync(list, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t').slice(0, 2).join(' '));
    };
    const pdfs = fs.mkdtempSync(path.join(home.dir, 'pdf-'));
    require('node:child_process').execFileSync(path.join(d.ROOT, 'build', 'tests', 'make_test_pdfs'), [pdfs]);
    const docx = path.join(home.dir, 'Unit 4.docx');
    fs.writeFileSync(docx, await makeDocx({
      paragraphs: ['Unit 4 单词表', '【高频】abandon v. 放弃\nability n. 能力'],
      numbered: ['absence n. 缺席', 'absorb v. 吸收'],
      rows: [['单词', '释义'], ['academic', 'adj. 学术的'], ['accent', 'n. 口音']]
    }));

    await d.click(driver, By.id('backBtn'));
    assert.deepEqual(await imported(docx, /共 6 个词 · Word 文档/, 'Unit 4'), ['# Unit 4',
      'abandon v::放弃', 'ability n::能力', 'absence n::缺席', 'absorb v::吸收', 'academic adj::学术的', 'accent n::口音']);

    // Two columns read column by column, then the next page's table.
    const words = await imported(path.join(pdfs, 'Unit 5.pdf'), /共 15 个词 · PDF 文档/, 'Unit 5');
    assert.deepEqual(words.slice(1).map((l) => l.split(' ')[0]), ['abandon', 'ability', 'absence', 'absolute',
      'absorb', 'abstract', 'academic', 'accent', 'accept', 'access', 'accident', 'accompany', 'achieve', 'acid', 'acquire']);
    assert.ok(words.includes('achieve v::实现；达到'));

    home.choose(path.join(pdfs, 'Scanned.pdf'));
    await d.click(driver, By.id('libImport'));
    await d.waitFor(async () => /没有文字，只有图片/.test(await text('noticeToast')), { what: 'the scanned PDF refused' });
    assert.ok(!fs.existsSync(path.join(books, 'Scanned.txt')));
    const broken = path.join(home.dir, 'Broken.pdf');
    fs.writeFileSync(broken, '%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\ntrailer\n%%EOF\n');
    home.choose(broken);
    await d.click(driver, By.id('libImport'));
    await d.waitFor(async () => /无法读取这个 PDF/.test(await text('noticeToast')), { what: 'the broken PDF refused' });
    // The page goes on: the library closes and a word is asked.
    await d.click(driver, By.id('libClose'));
    assert.notEqual(await text('wordText'), '—');
  });
});

// 打印听写单 through the web view's own printing into a PDF: numbered meanings and lines on the
// learners' pages, no word among them, the key on a page of its own.
test('a dictation sheet is printed into a PDF with its answer key apart', async () => {
  const { execFileSync } = require('node:child_process');
  await withProgram(async ({ home, driver, text }) => {
    const words = await driver.executeScript(
      "return window.__nimbra__.invoke('sheet.words', { source: 'book', count: 30 })");
    const pdf = path.join(home.dir, '听写单.pdf');
    home.choose(pdf);
    await d.click(driver, By.id('settingsBtn'));
    await driver.executeScript("document.getElementById('setPrint').scrollIntoView()");
    await d.click(driver, By.id('setPrint'));
    await driver.executeScript("document.getElementById('printCount').value = '20'");
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-print-choices.png'), Buffer.from(await driver.takeScreenshot(), 'base64'));
    await d.click(driver, By.id('printPdf'));
    await d.waitFor(async () => /听写单已存成 PDF/.test(await text('noticeToast')), { what: 'the sheet printed', timeout: 30000 });
    const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
    const pageText = (n) => execFileSync('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-'], { encoding: 'utf8' });
    assert.ok(pages >= 2, `${pages} pages`);
    const first = pageText(1);
    assert.match(first, /听写单 · /);
    assert.match(first, /第 1–20 个词/);
    const twenty = words.words.slice(0, 20);
    // Meanings are on the learners' pages; no spelling is (a word inside another's meaning
    // aside).
    assert.ok(first.includes(twenty[0].meaning.slice(0, 4)), 'the first meaning on page 1');
    let student = '';
    for (let n = 1; n < pages; n += 1) student += pageText(n);
    const leaked = twenty.filter((w) => new RegExp('\\b' + w.spelling + '\\b', 'i').test(student) &&
      !twenty.some((o) => o.meaning.toLowerCase().includes(w.spelling.toLowerCase())));
    assert.deepEqual(leaked.map((w) => w.spelling), []);
    const key = pageText(pages);
    assert.match(key, /答案 · /);
    for (const w of twenty) assert.ok(key.includes(w.spelling), `${w.spelling} in the key`);
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', pdf, path.join(d.SHOTS, 'desktop-print-sheet')]);
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', String(pages), '-l', String(pages), pdf, path.join(d.SHOTS, 'desktop-print-key')]);
  });
});

// Half a second of a 440 Hz tone as 16-bit mono WAV, to be encoded as the learners' packs are.
function toneWav(file) {
  const rate = 22050;
  const samples = rate / 2;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) data.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * 440 * i / rate)), i * 2);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0); head.writeUInt32LE(36 + data.length, 4); head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16); head.writeUInt16LE(1, 20); head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24); head.writeUInt32LE(rate * 2, 28); head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34); head.write('data', 36); head.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([head, data]));
}

// A pack of mp3 recordings imported into the real program: the word is said in its recording,
// which the web view fetches from the app scheme and decodes.
test('a pack\'s mp3 recording is fetched and decoded by the web view', async () => {
  const { execFileSync } = require('node:child_process');
  await withProgram(async ({ home, driver }) => {
    const packDir = path.join(home.dir, 'pack');
    fs.mkdirSync(packDir);
    toneWav(path.join(packDir, 'tone.wav'));
    execFileSync('lame', ['--quiet', '-b', '64', path.join(packDir, 'tone.wav'), path.join(packDir, 'abandon.mp3')]);
    fs.copyFileSync(path.join(packDir, 'abandon.mp3'), path.join(packDir, 'ability.mp3'));
    fs.rmSync(path.join(packDir, 'tone.wav'));
    const zip = path.join(home.dir, '牛津英音.zip');
    execFileSync('zip', ['-q', '-j', zip, path.join(packDir, 'abandon.mp3'), path.join(packDir, 'ability.mp3')]);
    const heard = await driver.executeAsyncScript(`const done = arguments[0];
      (async () => {
        const preview = await __nimbra__.invoke('book.preview', { path: ${JSON.stringify(zip)} });
        const imported = await __nimbra__.invoke('book.import', { path: ${JSON.stringify(zip)} });
        const said = await __nimbra__.invoke('speak', { text: 'abandon' });
        const got = await fetch(said.recording);
        const bytes = await got.arrayBuffer();
        const audio = await new AudioContext().decodeAudioData(bytes);
        return [preview.pack, preview.total, imported.voice, got.status, got.headers.get('Content-Type'),
          audio.duration];
      })().then(done, (e) => done(String(e)));`);
    assert.ok(Array.isArray(heard), String(heard));
    const [pack, recordings, voice, status, type, seconds] = heard;
    assert.equal(pack, true);
    assert.equal(recordings, 2);
    assert.equal(voice, '牛津英音（我的录音）');
    assert.deepEqual([status, type], [200, 'audio/mpeg']);
    assert.ok(seconds > 0.4 && seconds < 0.7, `decoded ${seconds} s`);
  });
});
