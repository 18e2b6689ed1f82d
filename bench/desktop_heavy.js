#!/usr/bin/env node
// A learner with years of history in the real program, beside a new one, under Xvfb:
//   1. start to the first word painted (median of 3, the two learners taken in turn)
//   2. for each command that reads the history or many records: its time from the page's call
//      to its answer, and the page's longest gap between frames meanwhile (a frozen window
//      shows as a long gap; one frame is 16.7 ms)
//   3. the statistics opened, with the longest frame gap in their first second (the error book's
//      list is drawn ahead meanwhile); the error book's list opened from them: to its first rows
//      drawn (a frame after the change), with the longest frame gap; then scrolled to its end a
//      screenful a frame, with the longest frame gap meanwhile
//   4. a backup exported while practising: the next word's answer meanwhile, and the backup's
//      own time to its file
// The learners' data is the one build/bench/heavy_bench makes (20,000 records and 100,000 or
// 1,000,000 answers); it is made here first when missing. The first start of each heavy
// learner upgrades its history (the summaries are made), and is timed apart.
// Prints figures; asserts nothing. Run after a build: node bench/desktop_heavy.js
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const d = require('../tests/desktop/support/desktop');

const HEAVY_BENCH = path.join(d.ROOT, 'build', 'bench', 'heavy_bench');
const LEARNERS = [
  { name: 'light', dir: null },
  { name: 'heavy-100k', dir: path.join(os.tmpdir(), 'qm-heavy-heavy-100k'), filter: 'BM_OpenHistoryOfFormat2/1/' },
  { name: 'heavy-1M', dir: path.join(os.tmpdir(), 'qm-heavy-heavy-1M'), filter: 'BM_OpenHistoryOfFormat2/2/' },
];
const COMMANDS = [
  ['book.list', {}],
  ['stats.history', {}],
  ['stats.schedule', {}],
  ['book.switch', { id: '错词本' }],
  ['book.switch', { id: 'cet6' }],
  ['errors.list', {}],
];

// A home holding the learner's words.json and a history of the format before summaries.
function homeFor(learner) {
  const home = d.makeHome();
  if (learner.dir) {
    if (!fs.existsSync(path.join(learner.dir, 'history-format-2.sqlite3'))) {
      execFileSync(HEAVY_BENCH, [`--benchmark_filter=${learner.filter}`], { stdio: 'ignore' });
    }
    const data = path.dirname(home.progressFile);
    fs.mkdirSync(data, { recursive: true });
    fs.copyFileSync(path.join(learner.dir, 'words.json'), home.progressFile);
    fs.copyFileSync(path.join(learner.dir, 'history-format-2.sqlite3'), path.join(data, 'history.sqlite3'));
  }
  return home;
}

// Process start to "first word shown" in the boot log.
async function startOnce(home, display) {
  const from = fs.existsSync(home.bootLog) ? fs.statSync(home.bootLog).size : 0;
  const t0 = process.hrtime.bigint();
  const child = require('node:child_process').spawn(d.PROGRAM, [], { env: { ...home.env, DISPLAY: display }, stdio: 'ignore' });
  await d.waitFor(() => fs.existsSync(home.bootLog) &&
    fs.readFileSync(home.bootLog, 'utf8').slice(from).includes('first word shown\r\n'),
  { interval: 5, timeout: 120000, what: 'the first word' });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  await d.stopChild(child);
  await d.sleep(1500); // its web processes go too
  return ms;
}

// Each command through the page's own bridge, while a frame loop records the gaps.
async function commandFigures(home, display) {
  const server = await d.startDriver({ ...home.env, DISPLAY: display });
  const driver = await d.openProgram(server.url);
  try {
    await d.waitFor(async () => (await driver.executeScript("return document.body.dataset.phase")) === 'typing',
      { timeout: 120000, what: 'the first word' });
    await d.sleep(3000); // the tutor has come
    await driver.manage().setTimeouts({ script: 300000 });
    return await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const commands = arguments[0];
      const out = [];
      let last = performance.now();
      let longest = 0;
      let looping = true;
      function frame(t) {
        longest = Math.max(longest, t - last);
        last = t;
        if (looping) requestAnimationFrame(frame);
      }
      requestAnimationFrame(frame);
      (async () => {
        for (const [cmd, args] of commands) {
          await new Promise((r) => setTimeout(r, 300));
          longest = 0;
          const t0 = performance.now();
          await window.__nimbra__.invoke(cmd, args);
          const ms = performance.now() - t0;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          out.push([cmd + (args.id ? ' ' + args.id : ''), ms, longest]);
        }
        // The error book's list, opened as the learner opens it, timed until drawn.
        const drawn = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        // Its words, or the line saying it is empty.
        const rows = () => document.querySelectorAll('#errorsRows tr:not(.row-spacer)').length;
        // The statistics opened first, as a learner opens them, and given the time a learner
        // takes to reach for 错词本: their own answers are not the list's.
        longest = 0;
        const o0 = performance.now();
        document.getElementById('statsBtn').click();
        await new Promise((r) => setTimeout(r, 1000));
        // The statistics' second, the list drawn ahead in it.
        out.push(['statistics opened, 1 s', performance.now() - o0, longest]);
        longest = 0;
        // Seen as soon as they are made (a poll would see them only after the next frame), or
        // there already (made ahead, not shown), then timed to the frame that draws them.
        const made = new Promise((r) => {
          const seen = new MutationObserver(() => { if (rows()) { seen.disconnect(); r(); } });
          seen.observe(document.getElementById('errorsRows'), { childList: true });
        });
        const t0 = performance.now();
        document.getElementById('statsErrors').click();
        if (!rows()) await made;
        await drawn();
        const first = performance.now() - t0;
        const opening = longest;
        // Then read to its end, a screenful a frame, as a fast wheel scrolls.
        const scroller = document.querySelector('#errorsPanel .errors-body');
        await new Promise((r) => setTimeout(r, 300));
        longest = 0;
        const s0 = performance.now();
        while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
          scroller.scrollTop += scroller.clientHeight;
          await drawn();
        }
        out.push(['error book list (' + rows() + ' rows drawn)', first, opening, performance.now() - s0, longest]);
        document.getElementById('errorsClose').click();
        // A backup while practising: the next word meanwhile.
        await new Promise((r) => setTimeout(r, 300));
        longest = 0;
        // The next word alone, to see the backup's part in it.
        const n0 = performance.now();
        await window.__nimbra__.invoke('word.next', {});
        out.push(['word.next', performance.now() - n0, longest, 0]);
        await new Promise((r) => setTimeout(r, 300));
        longest = 0;
        // Asked right after the backup, as a learner's next word is: a build that writes the
        // backup before it answers (no 'progress.exported' then) answers the word after it.
        const exported = new Promise((r) => window.__nimbra__.listen('progress.exported', r));
        const e0 = performance.now();
        const answered = window.__nimbra__.invoke('progress.export', { path: arguments[1] });
        const w0 = performance.now();
        await window.__nimbra__.invoke('word.next', {});
        out.push(['word.next during a backup', performance.now() - w0, longest, w0 - e0]);
        const answer = await answered;
        if (answer && answer.started) await exported;
        out.push(['the backup written', performance.now() - e0, longest, 0]);
        looping = false;
        done(out);
      })().catch((e) => done(String(e)));`, COMMANDS, path.join(home.dir, 'backup.zip'));
  } finally {
    await driver.quit();
    server.stop();
  }
}

(async () => {
  const display = await d.startDisplay();
  try {
    const homes = LEARNERS.map((l) => ({ ...l, home: homeFor(l) }));
    // The first start of each: a heavy learner's history gets its summaries.
    for (const l of homes) {
      const ms = await startOnce(l.home, display.display);
      console.log(`first start, ${l.name.padEnd(11)} ${ms.toFixed(0).padStart(6)} ms${l.dir ? ' (the history upgraded)' : ''}`);
    }
    const starts = Object.fromEntries(homes.map((l) => [l.name, []]));
    for (let i = 0; i < 3; i++) {
      for (const l of homes) starts[l.name].push(await startOnce(l.home, display.display));
    }
    const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const light = median(starts.light);
    for (const l of homes) {
      const m = median(starts[l.name]);
      console.log(`start to first word, ${l.name.padEnd(11)} ${m.toFixed(0).padStart(6)} ms   ratio to light ${(m / light).toFixed(2)}   (${starts[l.name].map((t) => t.toFixed(0)).join(' ')})`);
    }
    for (const l of homes) {
      const figures = await commandFigures(l.home, display.display);
      if (!Array.isArray(figures)) throw new Error(figures);
      for (const [cmd, ms, gap, more, scrollGap] of figures) {
        const extra = cmd.startsWith('error book') ? `   scrolled to its end ${more.toFixed(0)} ms, longest frame gap ${scrollGap.toFixed(1)} ms`
          : cmd.startsWith('word.next during') ? `   (the export's own answer ${more.toFixed(1)} ms)` : '';
        console.log(`${l.name.padEnd(11)} ${cmd.padEnd(26)} ${cmd.startsWith('error book') ? 'first rows' : cmd.startsWith('statistics') ? 'shown for' : 'answer'} ${ms.toFixed(1).padStart(7)} ms   longest frame gap ${gap.toFixed(1).padStart(6)} ms${extra}`);
      }

    }
    for (const l of homes) await l.home.remove();
  } finally {
    display.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
