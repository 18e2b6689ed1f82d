// One preview server and one browser for the whole browser suite, started before its first
// test and closed after its last; each test opens its own context.
'use strict';

const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { launch, FAKE_SPEECH } = require('./browser');
const { startServer, ROOT } = require('../../../tools/preview/serve');

const SHOTS = path.join(ROOT, 'build', 'screenshots');

const shared = { server: null, browser: null };
// Calls and stand-in answers (the preview's, a test's scripted ones) unlike the program's
// declarations, as the preview reports them: each fails the test it came up in.
const unlikeTheProgram = [];
test.afterEach(() => {
  const found = unlikeTheProgram.splice(0);
  if (found.length) throw new Error('unlike the declarations:\n' + found.join('\n'));
});
test.before(async () => {
  shared.server = await startServer();
  shared.browser = await launch();
  fs.mkdirSync(SHOTS, { recursive: true });
});
test.after(async () => {
  await shared.browser?.close();
  await shared.server?.close();
});

// The page's own module, as the page runs it: a test reads and drives the page through these.
const pageModule = (name) => `/frontend/js/${name}.js`;

// Without WebGL (a blocked GPU, a remote display): every WebGL context is refused.
const NO_WEBGL = () => {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    return /webgl/.test(String(kind)) ? null : getContext.call(this, kind, ...rest);
  };
};

// The practice page in a fresh context, its first word on screen; `initScripts` ([fn, arg]
// pairs) run before the page's own; `clock` installs Playwright's clock, which runs on with
// real time until a test moves it on. Page errors are collected in `errors`.
async function openPractice({ width = 1120, height = 760, initScripts = [], clock = false } = {}) {
  const context = await shared.browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && m.text().startsWith('[preview]')) unlikeTheProgram.push(m.text());
  });
  if (clock) await page.clock.install();
  await page.addInitScript(FAKE_SPEECH);
  for (const [fn, arg] of initScripts) await page.addInitScript(fn, arg);
  await page.goto(`${shared.server.url}/frontend/index.html`);
  await page.waitForFunction(() => document.body.dataset.phase === 'typing');
  return { context, page, errors };
}

// Records every command the page sends in window.__calls, and answers the commands of
// `scripted` (command: answers given in turn, the last repeating; {refused: reason} refuses)
// instead of the preview, checked against the declarations as the preview's are.
function scriptBridge(page, scripted = {}) {
  return page.evaluate((answers) => {
    window.__calls = [];
    const bridge = window.__nimbra__;
    const invoke = bridge.invoke;
    bridge.invoke = (cmd, args) => {
      window.__calls.push([cmd, args]);
      const list = answers[cmd];
      if (!list) return invoke(cmd, args);
      const answer = list.length > 1 ? list.shift() : list[0];
      return window.__preview.standIn(cmd, args, () => {
        if (answer && answer.refused) throw new Error(answer.refused);
        return answer;
      });
    };
  }, scripted);
}

// The window resized as a learner drags its edge; back once the page has laid itself out anew.
async function resize(page, width, height) {
  await page.setViewportSize({ width, height });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
}

// settings.set's answer: every setting, at its declared default but for `changes`.
function settingsAnswer(changes) {
  const declared = JSON.parse(fs.readFileSync(path.join(ROOT, 'build', 'contract.json'), 'utf8'));
  const out = { accent: 'en-US', lastBook: 'cet6' };
  for (const s of declared.settings) out[s.key] = s.default;
  return Object.assign(out, changes);
}

module.exports = { shared, openPractice, scriptBridge, settingsAnswer, resize, pageModule, NO_WEBGL, SHOTS, ROOT };
