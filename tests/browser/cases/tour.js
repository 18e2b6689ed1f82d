// Every overlay in both modes at the window sizes learners have, for the eye: one picture of
// each (build/screenshots/tour-*.png, with a sheet per size), and nothing wider than the window.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { openPractice, scriptBridge, resize, SHOTS } = require('../support/session');

const SIZES = [[640, 480], [800, 600], [1366, 768], [1920, 1080]];
const now = Math.floor(Date.now() / 1000);
const ERRORS = { available: true, total: 2, words: [
  { word: 'rhythm', phonetic: '/ˈrɪðəm/', pos: 'n', meaning: '节奏；韵律', wrongKeys: 7, lastAt: now },
  { word: 'embarrass', phonetic: '/ɪmˈbærəs/', pos: 'v', meaning: '使尴尬；使窘迫', wrongKeys: 4, lastAt: now - 86400 },
] };

// Each overlay opened as a learner opens it, and closed again.
const OVERLAYS = {
  practice: { open: async () => {}, close: async () => {} },
  library: { open: (page) => page.click('#backBtn'), ready: '#libGrid .lib-card' },
  settings: { open: (page) => page.click('#settingsBtn'), ready: '#settingsPop.open' },
  stats: { open: (page) => page.click('#statsBtn'), ready: '#statsForecast .uplot canvas' },
  errors: { open: (page) => page.click('#statsBtn').then(() => page.click('#statsErrors')), ready: '#errorsRows tr' },
  welcome: { open: (page) => page.click('#settingsBtn').then(() => page.click('#setWelcome')), ready: '#welcome.open' },
  sync: { open: (page) => page.click('#settingsBtn').then(() => page.click('#setSync')), ready: '#syncState:not(:empty)' },
};

test('a tour of every overlay in both modes at 640×480, 800×600, 1366×768 and 1920×1080', async () => {
  const { context, page, errors } = await openPractice();
  await scriptBridge(page, { 'errors.list': [ERRORS] });
  const sheets = [];
  for (const [width, height] of SIZES) {
    await resize(page, width, height);
    const shots = [];
    for (const mode of ['spelling', 'dictation']) {
      await page.evaluate(async (m) => (await import('/frontend/js/settings.js')).change({ mode: m }), mode);
      for (const [name, overlay] of Object.entries(OVERLAYS)) {
        await overlay.open(page);
        if (overlay.ready) await page.waitForSelector(overlay.ready);
        const wide = await page.evaluate(() => document.scrollingElement.scrollWidth - window.innerWidth);
        assert.ok(wide <= 0, `${name} in ${mode} at ${width}×${height}: ${wide}px wider than the window`);
        const shot = path.join(SHOTS, `tour-${width}x${height}-${mode}-${name}.png`);
        await page.screenshot({ path: shot });
        shots.push(shot);
        await page.keyboard.press('Escape');
        await page.mouse.click(2, 2); // a click outside closes the settings
      }
    }
    const sheet = path.join(SHOTS, `tour-${width}x${height}.png`);
    execFileSync('montage', [...shots, '-tile', '7x2', '-geometry', '480x+4+4', '-background', '#000', sheet]);
    sheets.push(sheet);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
