// The real program starts under a virtual display, boots its page and draws it.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const d = require('./support/desktop');

test('the program opens its window, boots the page and renders it', async () => {
  const display = await d.startDisplay();
  const home = d.makeHome();
  const program = spawn(d.PROGRAM, [], { env: { ...home.env, DISPLAY: display.display }, stdio: 'ignore' });
  try {
    await d.waitFor(() => fs.existsSync(home.bootLog) && fs.readFileSync(home.bootLog, 'utf8').includes('first word served\r\n'),
      { timeout: 30000, what: '"first word served" in the boot log' });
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
  } finally {
    program.kill();
    display.stop();
    home.remove();
  }
});
