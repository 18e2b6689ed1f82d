// The real program syncing through a folder, end to end: another computer's journal read in at
// the first word (its answers in the history, their records in words.json), and an answer given
// here sent as a journal of this computer's from the 同步 dialog.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { By } = require('selenium-webdriver');
const d = require('./support/desktop');

const HERE = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa';
const SCHOOL = 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb';

// A journal as another computer writes it: three recalls, the last a day ago.
function schoolJournal() {
  const at = Math.floor(Date.now() / 1000) - 3 * 86400;
  const answer = (seq, word, dayOffset) => [seq, at + dayOffset * 86400, word, 'cet6', 'recall', 4, 0, 0,
    3000, 'dictation', 1, 2.5, true, 3, 1, 0, 'cet6'];
  return zlib.gzipSync(JSON.stringify({
    format: 1, device: SCHOOL, name: '学校的电脑', number: 1, written: at + 2 * 86400,
    sent: { seq: 3, legacyId: 0, takeback: 0 },
    answers: [answer(1, 'abandon', 0), answer(2, 'abandon', 2), answer(3, 'ability', 1)],
    takebacks: [], settings: [], lists: [],
  }));
}

test('the program reads another computer\'s journal at start and sends its own answer', async () => {
  const display = await d.startDisplay();
  const home = d.makeHome();
  const carried = path.join(home.dir, 'carried');
  const journals = path.join(carried, 'Quillmere', 'journals');
  fs.mkdirSync(journals, { recursive: true });
  fs.writeFileSync(path.join(journals, `${SCHOOL}.1.journal.gz`), schoolJournal());
  const data = path.join(home.env.XDG_DATA_HOME, 'Quillmere');
  fs.mkdirSync(data, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(data, 'sync.json'), JSON.stringify({
    format: 1, device: HERE, name: '家里', target: { kind: 'folder', address: '', account: '', folder: carried },
  }));
  const log = () => (fs.existsSync(home.bootLog) ? fs.readFileSync(home.bootLog, 'utf8') : '');
  try {
    await d.withDrivenProgram(display, home, async ({ driver, text }) => {
      await d.waitFor(() => log().includes('sync: 3 answers in'), { timeout: 30000, what: 'the journal read in' });
      // The page took what the sync brought: both words' records are in words.json.
      const records = await d.waitFor(() => {
        const p = home.readProgress();
        return p && p.words.abandon && p.words.ability ? p.words : null;
      }, { what: 'the replayed records in words.json' });
      assert.equal(records.abandon.reps, 2);
      assert.ok(records.abandon.stability > records.ability.stability, 'two reviews outlast one');

      // One answer here, then 立即同步 in the dialog.
      const word = await text('wordText');
      await driver.actions().sendKeys(...word).perform();
      await d.waitFor(async () => (await text('stToday')) !== '0', { what: 'the answer counted' });
      await d.click(driver, By.css('#settingsBtn'));
      await d.click(driver, By.css('#setSync'));
      await d.waitFor(async () => /上次同步/.test(await text('syncState')), { what: 'the sync dialog' });
      await d.click(driver, By.css('#syncNow'));
      const own = path.join(journals, `${HERE}.1.journal.gz`);
      await d.waitFor(() => fs.existsSync(own), { timeout: 30000, what: 'this computer\'s journal' });
      const sent = JSON.parse(zlib.gunzipSync(fs.readFileSync(own)));
      assert.equal(sent.device, HERE);
      assert.deepEqual(sent.answers.map((a) => a[2]), [word]);
      await d.waitFor(async () => /送出 1 条/.test(await text('syncState')), { what: 'the dialog to tell it' });
      fs.mkdirSync(d.SHOTS, { recursive: true });
      fs.writeFileSync(path.join(d.SHOTS, 'desktop-sync.png'), Buffer.from(await driver.takeScreenshot(), 'base64'));
    });
  } finally {
    display.stop();
  }
});
