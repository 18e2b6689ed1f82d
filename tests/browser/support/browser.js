// Debian's Chromium driven by playwright-core: headless, software WebGL, canvases drawn on the
// CPU as the program draws them where there is no GPU (faster here than emulated GL), fit for
// root in a container. Speech synthesis is replaced by a fake that ends each utterance after
// 50 ms.
'use strict';

const fs = require('node:fs');
const { chromium } = require('playwright-core');

const CANDIDATES = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'];

function chromiumPath() {
  const found = CANDIDATES.find((p) => fs.existsSync(p));
  if (!found) throw new Error('Chromium is not installed (apt-get install chromium)');
  return found;
}

function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-accelerated-2d-canvas'],
  });
}

const FAKE_SPEECH = () => {
  window.__spoken = [];
  window.SpeechSynthesisUtterance = function (text) { this.text = text; };
  // speechSynthesis is a read-only attribute: plain assignment is silently ignored.
  Object.defineProperty(window, 'speechSynthesis', {
    configurable: true,
    value: {
      cancel() {},
      speak(u) {
        window.__spoken.push(u.text);
        setTimeout(() => u.onend && u.onend({}), 50);
      },
    },
  });
};

module.exports = { launch, FAKE_SPEECH, chromiumPath };
