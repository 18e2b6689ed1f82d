// A jsdom window that runs page code as a browser would: classic scripts with `load`, the
// page's ES modules with `importModule` or their own `import()` (evaluated inside the window,
// each page with its own module instances). Any error a script throws while loading fails the test.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { pathToFileURL, fileURLToPath } = require('node:url');
const { JSDOM, VirtualConsole } = require('jsdom');

const ROOT = path.resolve(__dirname, '..', '..', '..');

if (typeof vm.SourceTextModule !== 'function') {
  throw new Error('page modules need node --experimental-vm-modules');
}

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
  const modules = new Map();
  const context = dom.getInternalVMContext();

  function moduleAt(file) {
    if (!modules.has(file)) {
      modules.set(file, new vm.SourceTextModule(fs.readFileSync(file, 'utf8'), {
        identifier: pathToFileURL(file).href,
        context,
        importModuleDynamically: (specifier, from) => evaluated(nextTo(from, specifier)),
      }));
    }
    return modules.get(file);
  }

  function nextTo(from, specifier) {
    return moduleAt(path.resolve(path.dirname(fileURLToPath(from.identifier)), specifier));
  }

  // A module run once, whether imported at the top or by `import()`.
  async function evaluated(module) {
    if (module.status === 'unlinked') await module.link((specifier, from) => nextTo(from, specifier));
    await module.evaluate();
    return module;
  }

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
    // The module's exports, once it and everything it imports have run.
    async importModule(relativePath) {
      const root = await evaluated(moduleAt(path.join(ROOT, relativePath)));
      if (errors.length) throw errors[0];
      return root.namespace;
    },
  };
}

// The native side's declarations, as the build wrote them: what the page takes from boot.
function contract() {
  const file = path.join(ROOT, 'build', 'contract.json');
  if (!fs.existsSync(file)) throw new Error('build/contract.json is missing: build the program first');
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

module.exports = { createPage, contract, ROOT };
