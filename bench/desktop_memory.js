#!/usr/bin/env node
// Where the memory goes: each process of the program (or of the command given, such as
// build/bench/blank_webview) 12 s after start, and the web process's largest mappings by PSS.
// Prints figures; asserts nothing. Run after a build: node bench/desktop_memory.js [command]
'use strict';
const fs = require('node:fs');
const { spawn } = require('node:child_process');
const d = require('../tests/desktop/support/desktop');
(async () => {
  const display = await d.startDisplay();
  const home = d.makeHome();
  const marker = 'probe' + process.pid;
  const child = spawn(process.argv[2] || d.PROGRAM, process.argv.slice(3), { env: { ...home.env, DISPLAY: display.display, QM_BENCH: marker }, stdio: 'ignore' });
  await d.sleep(12000);
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'utf8').includes(`QM_BENCH=${marker}\0`)) continue;
      const comm = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const rollup = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      console.log(`${comm.padEnd(20)} ${(Number(rollup[1]) / 1024).toFixed(1).padStart(7)} MiB`);
      if (!/WebProces|quillmere|blank_webview/.test(comm)) continue;
      const by = {};
      let name = '';
      for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
        const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
        if (head) { name = head[1] || '[anon]'; continue; }
        const m = /^Pss:\s+(\d+) kB/.exec(line);
        if (m) by[name] = (by[name] || 0) + Number(m[1]);
      }
      Object.entries(by).sort((a, b) => b[1] - a[1]).slice(0, 12)
        .forEach(([n, k]) => console.log(`    ${(k / 1024).toFixed(1).padStart(7)} MiB  ${n}`));
    } catch { /* gone meanwhile, or not ours to read */ }
  }
  child.kill();
  await d.sleep(1000);
  await home.remove();
  display.stop();
})();
