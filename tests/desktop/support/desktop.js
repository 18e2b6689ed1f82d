// The real program under a virtual display: Xvfb, private per-user folders, and WebKitWebDriver
// driving the program's own web view through selenium-webdriver.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
// QM_PROGRAM: another build of the program, for a benchmark's before and after.
const PROGRAM = process.env.QM_PROGRAM || path.join(ROOT, 'build', 'quillmere');
const SHOTS = path.join(ROOT, 'build', 'screenshots');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, { timeout = 20000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

// Clicks what the locator finds; the library's cards are drawn again as it opens, so an element
// found a moment earlier may be gone by the click: find it again.
async function click(driver, locator) {
  const { error } = require('selenium-webdriver');
  return waitFor(async () => {
    try {
      await driver.findElement(locator).click();
      return true;
    } catch (e) {
      if (e instanceof error.StaleElementReferenceError) return false;
      throw e;
    }
  }, { what: `a click on ${locator}` });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A virtual X display of its own, so parallel runs and a developer's desktop stay apart.
async function startDisplay({ size = '1400x900' } = {}) {
  for (let n = 90 + Math.floor(Math.random() * 400); ; n++) {
    if (fs.existsSync(`/tmp/.X11-unix/X${n}`) || fs.existsSync(`/tmp/.X${n}-lock`)) continue;
    const proc = spawn('Xvfb', [`:${n}`, '-screen', '0', `${size}x24`, '-nolisten', 'tcp'],
      { stdio: 'ignore' });
    try {
      await waitFor(() => fs.existsSync(`/tmp/.X11-unix/X${n}`), { timeout: 5000, what: 'Xvfb' });
    } catch (e) {
      proc.kill();
      continue;
    }
    return { display: `:${n}`, stop: () => proc.kill() };
  }
}

// The processes whose environment holds this entry (NAME=value), as pids.
function processesWith(entry) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (`\0${fs.readFileSync(`/proc/${pid}/environ`, 'utf8')}`.includes(`\0${entry}\0`)) out.push(pid);
    } catch { /* gone meanwhile, or not ours to read */ }
  }
  return out;
}

// Private per-user folders: the progress file, the boot log and the web view's data.
function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-desktop-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    // Software GL would otherwise keep writing its shader cache while the program exits.
    MESA_SHADER_CACHE_DISABLE: 'true',
    // The program's file dialog answers with this file's contents (automation only).
    NIMBRA_TEST_CHOOSER: path.join(home, 'chosen-file'),
  };
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return {
    env,
    progressFile: path.join(env.XDG_DATA_HOME, 'Quillmere', 'words.json'),
    bootLog: path.join(env.XDG_CACHE_HOME, 'nimbra_quillmere', '_boot.log'),
    // What the next file dialog answers: a path, or '' for a cancel.
    choose(file) { fs.writeFileSync(env.NIMBRA_TEST_CHOOSER, file); },
    dir: home,
    readProgress() {
      try { return JSON.parse(fs.readFileSync(this.progressFile, 'utf8')); } catch { return null; }
    },
    // The program and its web view's helpers may still be writing their logs and caches as they
    // exit: wait for every process started over this home to go before taking the folder away.
    async remove() {
      const over = () => processesWith(`HOME=${home}`);
      try {
        await waitFor(() => over().length === 0, { timeout: 15000, what: `the processes over ${home} to exit` });
      } catch {
        // One that hangs at exit would hold the next test's display: it goes by force.
        for (const pid of over()) try { process.kill(Number(pid), 'SIGKILL'); } catch { /* gone meanwhile */ }
        await waitFor(() => over().length === 0, { timeout: 5000, what: `the processes over ${home} to be killed` });
      }
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

function screenshotRoot(display, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync('/usr/bin/import', ['-display', display, '-window', 'root', file]);
}

// How many different colours the picture has: a blank or single-colour window has one or two.
function colourCount(file) {
  return Number(execFileSync('/usr/bin/convert', [file, '-format', '%k', 'info:']).toString().trim());
}

async function startDriver(env) {
  const port = await freePort();
  const proc = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  await waitFor(() => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  }), { timeout: 10000, what: 'WebKitWebDriver' });
  return { url: `http://127.0.0.1:${port}`, stop: () => proc.kill() };
}

// A WebDriver session on the real program; quitting it closes the program.
async function openProgram(driverUrl) {
  const { Builder, Capabilities } = require('selenium-webdriver');
  const caps = new Capabilities();
  caps.set('browserName', 'quillmere');
  caps.set('webkitgtk:browserOptions', { binary: PROGRAM, args: ['--automation'] });
  const driver = await new Builder().usingServer(driverUrl).withCapabilities(caps).build();
  // A first start asks where to begin: these tests put it off, as a learner may (以后再说).
  // The questions open once the first word is painted, as the library's cards are drawn.
  await waitFor(() => driver.executeScript(`
    if (document.body.dataset.phase !== 'typing') return false;
    if (!document.getElementById('libGrid').children.length) return false;
    const welcome = document.getElementById('welcome');
    if (welcome && welcome.classList.contains('open')) document.getElementById('welcomeClose').click();
    return !(welcome && welcome.classList.contains('open'));`), { what: 'the page ready, the first-start questions put off' });
  return driver;
}

// Stops a started program and resolves once it has gone (it writes its log and caches as it quits).
function stopChild(child) {
  const gone = new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));
  child.kill();
  return gone;
}

// The real program over `home` on `display`, driven through WebDriver, its first word shown:
// `use` gets the home, the session and a reader of an element's text; then the session, the
// driver and the home all go, whatever happened.
async function withDrivenProgram(display, home, use) {
  const server = await startDriver({ ...home.env, DISPLAY: display.display });
  let driver = null;
  try {
    driver = await openProgram(server.url);
    const text = (id) => driver.executeScript(`return document.getElementById(${JSON.stringify(id)}).textContent`);
    await waitFor(async () => (await text('wordText')) !== '—', { what: 'the first word' });
    return await use({ home, driver, text });
  } finally {
    if (driver) await driver.quit();
    server.stop();
    await home.remove();
  }
}

module.exports = {
  ROOT, PROGRAM, SHOTS, sleep, waitFor, click, startDisplay, makeHome, screenshotRoot, colourCount,
  startDriver, openProgram, stopChild, processesWith, withDrivenProgram,
};
