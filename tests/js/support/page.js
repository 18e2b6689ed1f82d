// Loads page scripts into a jsdom window the way a browser does (classic scripts, globals on
// window), and turns any error a script throws while loading into a test failure.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { JSDOM, VirtualConsole } = require('jsdom');

const ROOT = path.resolve(__dirname, '..', '..', '..');

function createPage({ url = 'https://quillmere.test/index.html', html = '<!doctype html><body></body>', beforeScripts } = {}) {
  const errors = [];
  const logs = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (e) => errors.push(e));
  for (const level of ['log', 'error', 'warn', 'info']) {
    virtualConsole.on(level, (...args) => logs.push({ level, args }));
  }
  const dom = new JSDOM(html, {
    url,
    runScripts: 'dangerously',
    pretendToBeVisual: true,
    virtualConsole,
  });
  if (beforeScripts) beforeScripts(dom.window);
  return {
    dom,
    window: dom.window,
    errors,
    logs,
    load(relativePath) {
      const script = dom.window.document.createElement('script');
      script.textContent = fs.readFileSync(path.join(ROOT, relativePath), 'utf8');
      dom.window.document.body.appendChild(script);
      if (errors.length) throw errors[0];
    },
  };
}

module.exports = { createPage, ROOT };
