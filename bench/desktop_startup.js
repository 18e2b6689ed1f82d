#!/usr/bin/env node
// Start-up and memory of the real program under Xvfb, and the avatar's per-frame script cost.
// Prints figures; asserts nothing. Run after a build: node bench/desktop_startup.js
'use strict';

const fs = require('node:fs');
const d = require('../tests/desktop/support/desktop');

function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

function programProcesses() {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (/build\/quillmere|WebKitWebProcess|WebKitNetworkProcess|WebKitGPUProcess/.test(cmd)) out.push(pid);
    } catch { /* gone meanwhile */ }
  }
  return out;
}

(async () => {
  const display = await d.startDisplay();
  const times = [];
  let memory = 0;
  let frame = null;
  for (let run = 0; run < 5; run++) {
    const home = d.makeHome();
    const server = await d.startDriver({ ...home.env, DISPLAY: display.display });
    const t0 = process.hrtime.bigint();
    const driver = await d.openProgram(server.url);
    await d.waitFor(async () => (await driver.executeScript(
      "return document.getElementById('wordText').textContent")) !== '—', { interval: 10 });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    if (run === 0) {
      await d.sleep(2000);
      memory = programProcesses().reduce((sum, pid) => sum + pssKiB(pid), 0);
      frame = await driver.executeScript(`
        const m = QmAvatar.createMotion();
        const { radii } = QmAvatar.lattice();
        const colours = new Float32Array(radii.length * 3);
        const out = [0, 0, 0];
        const frames = 2000;
        const t = performance.now();
        for (let f = 0; f < frames; f++) {
          m.step(0.016);
          for (let i = 0; i < radii.length; i++) {
            m.colour(radii[i], out);
            colours[i * 3] = out[0]; colours[i * 3 + 1] = out[1]; colours[i * 3 + 2] = out[2];
          }
        }
        return (performance.now() - t) / frames;`);
    }
    await driver.quit();
    server.stop();
    await d.sleep(500);
    home.remove();
  }
  display.stop();
  times.sort((a, b) => a - b);
  console.log(`start to first word (ms, incl. WebDriver session): ${times.map((t) => t.toFixed(0)).join(' ')}`);
  console.log(`median: ${times[2].toFixed(0)} ms`);
  console.log(`memory after start (PSS of program + web processes): ${(memory / 1024).toFixed(0)} MiB`);
  console.log(`avatar frame, script side (1016 dot colours + motion): ${(frame * 1000).toFixed(1)} µs`);
})().catch((e) => { console.error(e); process.exit(1); });
