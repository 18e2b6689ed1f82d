#!/usr/bin/env node
// A word shown to its audio heard, in 听写 (dictation), where every new word is said as it
// appears: the real program under Xvfb playing through a sound server of its own (PulseAudio,
// started here as a private server whose only sink is a silent one), and the sink's monitor
// recorded (parec) until the word's first sound arrives.
//   1. the first word of a start (a returning learner, already in dictation, one home kept
//      across the starts as a learner's is, its caches with it): process start to the word
//      painted (the boot log's "first word shown") and from there to its sound; median of 7
//      starts after one that fills the caches
//   2. the next words: → (skip) moves on, the page notes when the new word is painted (a task
//      after the frame that shows it) and the monitor its first sound; median and worst of 11
// Sound is its first sample above -40 dBFS, timed back from when its chunk arrived; a value
// below zero is a sound that began before the frame showing its word was done.
// Prints figures; asserts nothing. Installs Debian's pulseaudio and pulseaudio-utils itself.
// Run after a build: node bench/desktop_audible.js (QM_PROGRAM= another build).
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const d = require('../tests/desktop/support/desktop');

const RATE = 44100;
const LOUD = 328; // -40 dBFS of 16-bit samples
const STARTS = 7;
const WORDS = 11;
const RETURNING = { version: 1, settings: { lastBook: 'cet6', mode: 'dictation' }, words: {}, books: {} };
const now = () => performance.timeOrigin + performance.now(); // epoch ms, as the page's

function installed(pkg) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Status}', pkg], { encoding: 'utf8' }).includes('install ok installed');
  } catch {
    return false;
  }
}

function installSoundServer() {
  const missing = ['pulseaudio', 'pulseaudio-utils'].filter((p) => !installed(p));
  if (!missing.length) return;
  const sudo = process.getuid() === 0 ? [] : ['sudo'];
  const [cmd, ...args] = [...sudo, 'apt-get', '-o', 'DPkg::Lock::Timeout=600', 'install', '-y', '--no-install-recommends', ...missing];
  execFileSync(cmd, args, { stdio: 'ignore' });
}

// A private PulseAudio whose default sink plays into nothing; `env` points clients at it.
async function startSoundServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-sound-'));
  const socket = path.join(dir, 'native');
  fs.writeFileSync(path.join(dir, 'server.pa'), [
    'load-module module-null-sink sink_name=silent',
    'set-default-sink silent',
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ].join('\n') + '\n');
  const env = { ...process.env, HOME: dir, PULSE_RUNTIME_PATH: path.join(dir, 'runtime') };
  const proc = spawn('pulseaudio', ['-n', '-F', path.join(dir, 'server.pa'), '--daemonize=no', '--exit-idle-time=-1',
    '--disallow-exit', '--log-target=stderr'], { env, stdio: 'ignore' });
  const clientEnv = { PULSE_SERVER: `unix:${socket}` };
  await d.waitFor(() => {
    try {
      execFileSync('pactl', ['info'], { env: { ...process.env, ...clientEnv }, stdio: 'ignore' });
      return true;
    } catch {
      return false;
    }
  }, { timeout: 10000, what: 'the sound server' });
  return {
    env: clientEnv,
    async stop() {
      await d.stopChild(proc);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Records the silent sink's monitor; `onsetAfter(t)` resolves with the time of the first
// sound that began after t (epoch ms), or null after `timeout` ms.
function startListening(soundEnv) {
  const onsets = [];
  let quiet = true;
  const proc = spawn('parec', ['-d', 'silent.monitor', '--raw', '--format=s16le', '--channels=1', `--rate=${RATE}`,
    '--latency-msec=5'], { env: { ...process.env, ...soundEnv }, stdio: ['ignore', 'pipe', 'ignore'] });
  proc.stdout.on('data', (chunk) => {
    const arrived = now();
    const n = Math.floor(chunk.length / 2);
    let first = -1;
    for (let i = 0; i < n; i++) {
      if (Math.abs(chunk.readInt16LE(2 * i)) > LOUD) { first = i; break; }
    }
    if (first >= 0 && quiet) onsets.push(arrived - ((n - first) / RATE) * 1000);
    // A sound ends after a chunk of silence: the next loud sample is a new sound.
    quiet = first < 0;
  });
  return {
    async onsetAfter(t, timeout = 3000) {
      const end = Date.now() + timeout;
      for (;;) {
        const found = onsets.find((o) => o > t);
        if (found !== undefined) return found;
        if (Date.now() > end) return null;
        await d.sleep(10);
      }
    },
    stop: () => d.stopChild(proc),
  };
}

function returningHome() {
  const home = d.makeHome();
  fs.mkdirSync(path.dirname(home.progressFile), { recursive: true });
  fs.writeFileSync(home.progressFile, JSON.stringify(RETURNING));
  return home;
}

// The start's first word: painted, then heard.
async function firstWords(display, sound, listener) {
  const out = { shown: [], heard: [], silent: 0 };
  const home = returningHome();
  for (let i = 0; i <= STARTS; i++) {
    const from = fs.existsSync(home.bootLog) ? fs.statSync(home.bootLog).size : 0;
    const t0 = now();
    const child = spawn(d.PROGRAM, [], { env: { ...home.env, ...sound.env, DISPLAY: display }, stdio: 'ignore' });
    let shownAt = 0;
    await d.waitFor(() => {
      if (!fs.existsSync(home.bootLog) || !fs.readFileSync(home.bootLog, 'utf8').slice(from).includes('first word shown\r\n')) return false;
      shownAt = now();
      return true;
    }, { interval: 5, timeout: 60000, what: 'the first word' });
    // The word may be heard a little before the log line is read.
    const heard = await listener.onsetAfter(t0);
    await d.stopChild(child);
    await d.waitFor(() => d.processesWith(`HOME=${home.dir}`).length === 0, { timeout: 20000, what: 'its processes to end' });
    if (i === 0) continue; // the caches filled
    out.shown.push(shownAt - t0);
    if (heard === null) out.silent++;
    else out.heard.push(heard - shownAt);
  }
  await home.remove();
  return out;
}

// The next words, each shown after → and heard.
async function nextWords(display, sound, listener) {
  const home = returningHome();
  const server = await d.startDriver({ ...home.env, ...sound.env, DISPLAY: display });
  const driver = await d.openProgram(server.url);
  const out = { heard: [], silent: 0 };
  try {
    await driver.executeScript(`
      window.__shown = [];
      new MutationObserver(() => requestAnimationFrame(() => setTimeout(() =>
        window.__shown.push(performance.timeOrigin + performance.now()), 0)))
        .observe(document.getElementById('wordText'), { childList: true, characterData: true, subtree: true });`);
    execFileSync('xdotool', ['mousemove', '400', '300'], { env: { ...process.env, DISPLAY: display } });
    await d.sleep(3000); // the first word said
    for (let i = 0; i < WORDS; i++) {
      const seen = await driver.executeScript('return window.__shown.length');
      execFileSync('xdotool', ['key', 'Right'], { env: { ...process.env, DISPLAY: display } });
      // → on a hidden word shows its spelling and says it (a change of the word's text too),
      // then the next word comes: the last change once the page is typing again.
      await d.waitFor(() => driver.executeScript(
        "return document.body.dataset.phase === 'typing' && /^[_ \\-]+$/.test(document.getElementById('wordText').textContent)"),
      { interval: 20, timeout: 15000, what: 'the next word' });
      const shown = await driver.executeScript('return window.__shown');
      if (shown.length <= seen) continue;
      const shownAt = shown[shown.length - 1];
      // A sound begun with the word, a little before its frame was done, is the word's.
      const heard = await listener.onsetAfter(shownAt - 150);
      if (heard === null) out.silent++;
      else out.heard.push(heard - shownAt);
      await d.sleep(2500); // said to its end before the next →
    }
  } finally {
    await driver.quit();
    server.stop();
    await home.remove();
  }
  return out;
}

const sorted = (v) => v.slice().sort((a, b) => a - b);
const median = (v) => (v.length ? sorted(v)[Math.floor(v.length / 2)] : NaN);
const worst = (v) => (v.length ? sorted(v)[v.length - 1] : NaN);
const ms = (x) => `${x.toFixed(0)} ms`;

(async () => {
  installSoundServer();
  const display = await d.startDisplay();
  const sound = await startSoundServer();
  const listener = startListening(sound.env);
  try {
    const first = await firstWords(display.display, sound, listener);
    const next = await nextWords(display.display, sound, listener);
    console.log(`first word of a start (${first.heard.length} of ${STARTS} heard)   start to shown ${ms(median(first.shown))}, ` +
      `shown to heard median ${ms(median(first.heard))}, worst ${ms(worst(first.heard))}`);
    console.log(`next words, after → (${next.heard.length} of ${WORDS} heard)   shown to heard median ${ms(median(next.heard))}, ` +
      `worst ${ms(worst(next.heard))}   [${next.heard.map((x) => x.toFixed(0)).join(' ')}]`);
  } finally {
    await listener.stop();
    await sound.stop();
    await display.stop();
  }
})();
