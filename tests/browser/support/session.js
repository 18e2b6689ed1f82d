// One static server and one browser for a test file, started before its tests and closed after.
'use strict';

const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { launch, FAKE_SPEECH } = require('./browser');
const { startServer, ROOT } = require('./static_server');

const SHOTS = path.join(ROOT, 'build', 'screenshots');

function useBrowser() {
  const shared = { server: null, browser: null };
  test.before(async () => {
    shared.server = await startServer();
    shared.browser = await launch();
    fs.mkdirSync(SHOTS, { recursive: true });
  });
  test.after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

// The practice page in a fresh context, its first word on screen; `initScripts` ([fn, arg]
// pairs) run before the page's own. Page errors are collected in `errors`.
async function openPractice(browser, url, { width = 1120, height = 760, initScripts = [] } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(FAKE_SPEECH);
  for (const [fn, arg] of initScripts) await page.addInitScript(fn, arg);
  await page.goto(`${url}/frontend/index.html`);
  await page.waitForFunction(() => window.QmBridge && QmState.phase === 'typing');
  return { context, page, errors };
}

// Records every command the page sends in window.__calls, and answers the commands of
// `scripted` (command: answers given in turn, the last repeating) instead of the preview.
function scriptBridge(page, scripted = {}) {
  return page.evaluate((answers) => {
    window.__calls = [];
    const invoke = QmBridge.invoke;
    QmBridge.invoke = (cmd, args) => {
      window.__calls.push([cmd, args]);
      const list = answers[cmd];
      if (list) return Promise.resolve(list.length > 1 ? list.shift() : list[0]);
      return invoke(cmd, args);
    };
  }, scripted);
}

module.exports = { useBrowser, openPractice, scriptBridge, SHOTS, ROOT };
