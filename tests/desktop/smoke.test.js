// The real program starts under a virtual display, boots its page and draws it, and a signal
// ends it as its close button does.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const d = require('./support/desktop');

// The program on its own display and home; `run(t)` gets them and tears all down after.
async function withProgram({ size } = {}, run) {
  const display = await d.startDisplay(size ? { size } : {});
  const home = d.makeHome();
  const env = { ...home.env, DISPLAY: display.display };
  const program = spawn(d.PROGRAM, [], { env, stdio: 'ignore' });
  const log = () => (fs.existsSync(home.bootLog) ? fs.readFileSync(home.bootLog, 'utf8') : '');
  try {
    await run({ display, home, env, program, log });
  } finally {
    await d.stopChild(program); // before its home goes
    display.stop();
    await home.remove();
  }
}

// xdotool finds the program by its visible window.
const WINDOW = ['search', '--sync', '--onlyvisible', '--name', '^Quillmere$'];

test('the program opens its window, boots the page, renders it and quits on a signal', async () => {
  await withProgram({}, async ({ display, home, program, log }) => {
    await d.waitFor(() => log().includes('first word served\r\n'),
      { timeout: 30000, what: '"first word served" in the boot log' });
    // The page tells when the word is painted, not only asked for.
    await d.waitFor(() => log().includes('first word shown\r\n'),
      { timeout: 30000, what: '"first word shown" in the boot log' });
    assert.match(log(), /painting on the (CPU without compositing|GPU) \(/);
    // The built-in lists are unpacked and the start book read while the page loads.
    const words = path.join(home.env.XDG_CACHE_HOME, 'nimbra_quillmere', 'words');
    assert.ok(log().includes(`\r\nextracted=${words}\r\nwords_dir=${words}\r\nregistry_count=9\r\n`), log());
    assert.match(log(), /\r\ndef=cet6 activeSize=[1-9]\d*\r\nvfsPaths=88\r\n/);
    // The web processes look up the page's Chinese font without the generic list after it.
    const rules = path.join(home.env.XDG_CACHE_HOME, 'nimbra_quillmere', 'fonts.conf');
    assert.match(log(), /\r\nfont rules for the page's installed families: .*WenQuanYi Micro Hei/);
    assert.match(fs.readFileSync(rules, 'utf8'), /<include ignore_missing="yes">\/.+<\/include>/);
    // Software rendering under Xvfb takes a few seconds to show a frame; the picture is taken
    // once it has settled with the word on it (two equal pictures in a row).
    const shot = path.join(d.SHOTS, 'desktop-smoke.png');
    let previous = null;
    const colours = await d.waitFor(() => {
      d.screenshotRoot(display.display, shot);
      const bytes = fs.readFileSync(shot);
      const settled = previous && bytes.equals(previous);
      previous = bytes;
      const n = d.colourCount(shot);
      return settled && n > 200 ? n : 0;
    }, { timeout: 30000, interval: 1500, what: 'the page to be drawn' }).catch(() => d.colourCount(shot));
    assert.ok(colours > 200, `the window shows the page, not a blank colour (${colours} colours)`);

    const exited = new Promise((resolve) => program.once('exit', (code, signal) => resolve({ code, signal })));
    program.kill('SIGTERM');
    assert.deepEqual(await exited, { code: 0, signal: null }, 'a terminate signal closes the program normally');
    assert.match(log(), /asked to quit by a signal\r\n/);
  });
});

// Keys pressed on the window, as a learner's are (the X server's own key events): Ctrl+Q ends
// the program as its close button does.
test('Ctrl+Q closes the program', async () => {
  await withProgram({}, async ({ env, program, log }) => {
    await d.waitFor(() => log().includes('first word shown\r\n'), { timeout: 30000, what: 'the first word' });
    execFileSync('xdotool', [...WINDOW, 'windowfocus', '--sync'], { env });
    execFileSync('xdotool', ['key', 'ctrl+q'], { env });
    await d.waitFor(() => program.exitCode !== null || program.signalCode !== null,
      { timeout: 15000, what: 'the program to close' });
    assert.equal(program.exitCode, 0);
    assert.match(log(), /asked to quit by the keyboard\r\n/);
  });
});

// A laptop's screen smaller than the window's usual 1120×760: the window opens within it.
test('on a small screen the window opens within it', async () => {
  await withProgram({ size: '1024x600' }, async ({ display, env, log }) => {
    await d.waitFor(() => log().includes('first word shown\r\n'), { timeout: 30000, what: 'the first word' });
    const geometry = execFileSync('xdotool', [...WINDOW, 'getwindowgeometry'], { env }).toString();
    const [, width, height] = /Geometry: (\d+)x(\d+)/.exec(geometry) || [];
    assert.ok(Number(width) <= 1024 && Number(height) <= 600, geometry);
    d.screenshotRoot(display.display, path.join(d.SHOTS, 'desktop-small-screen.png'));
  });
});
