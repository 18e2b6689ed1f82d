// One static server and one browser for a test file, started before its tests and closed after.
'use strict';

const test = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const { launch } = require('./browser');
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

module.exports = { useBrowser, SHOTS, ROOT };
