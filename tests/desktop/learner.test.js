// The real program driven through WebKitWebDriver, doing what a learner does, against the
// native side: every answer must reach words.json on disk.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By, Key } = require('selenium-webdriver');
const d = require('./support/desktop');

let display;

test.before(async () => { display = await d.startDisplay(); });
test.after(() => display?.stop());

// The program over one private home; `open` starts it (again), `close` quits it.
async function session(home) {
  const server = await d.startDriver({ ...home.env, DISPLAY: display.display });
  let driver = null;
  const api = {
    async open() {
      driver = await d.openProgram(server.url);
      await d.waitFor(async () => (await api.text('wordText')) !== '—', { what: 'the first word' });
      return api;
    },
    async close() {
      await driver.quit();
      driver = null;
    },
    stop() { server.stop(); },
    get driver() { return driver; },
    text: (id) => driver.executeScript(`return document.getElementById(${JSON.stringify(id)}).textContent`),
    click: (id) => d.click(driver, By.id(id)),
    keys: (...keys) => driver.actions().sendKeys(...keys).perform(),
    until: (id, value, what) => d.waitFor(async () => (await api.text(id)) === value,
      { what: what || `#${id} to be ${value}` }),
    progress: (check, what) => d.waitFor(() => { const p = home.readProgress(); return p && check(p) ? p : null; },
      { what }),
  };
  return api;
}

const hasChinese = (s) => /[\u3400-\u9fff]/.test(s);

test('a learner types, hints, skips and marks a word known; words.json follows', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    const word = await app.text('wordText');
    assert.ok(hasChinese(await app.text('wordMeaning')), 'the meaning is Chinese');
    assert.equal(await app.text('bookTab'), 'CET-6');
    // Fitted to this machine (painted on the CPU, none of the theme's named mono fonts): the
    // lighter shadows, and stacks naming only what is installed.
    const token = (name) => app.driver.executeScript(
      `return getComputedStyle(document.documentElement).getPropertyValue('${name}').trim()`);
    assert.equal(await token('--shadow-type'), await token('--cpu-shadow-type'));
    assert.match(await token('--font-mono'), /^monospace(, "Noto Sans CJK SC")?(, "WenQuanYi Micro Hei")?$/);
    assert.match(await token('--font-ui'), /^("Noto Sans CJK SC", )?("WenQuanYi Micro Hei", )?system-ui, sans-serif$/);

    const wrong = [...'qjxzvkw'].find((c) => c !== word[0].toLowerCase());
    await app.keys(wrong);
    assert.equal(await app.text('typedText'), '');  // refused
    await app.keys(...word);
    await app.until('stToday', '1', 'the answer to be counted');
    assert.equal(await app.text('stAcc'), '0%');  // one wrong key: finished but not clean
    const saved = await app.progress((p) => p.words[word], `a record for "${word}" in words.json`);
    // A word met for the first time is copied: kept in its steps, not yet rated.
    assert.equal(await app.text('askTab'), '跟写');
    assert.equal(saved.words[word].learning, 1);
    assert.equal(saved.words[word].stability, 0);
    assert.ok(saved.books.cet6.total > 0);
    fs.mkdirSync(d.SHOTS, { recursive: true });
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-after-answer.png'),
      Buffer.from(await app.driver.takeScreenshot(), 'base64'));

    // The word is said twice, then the next one comes.
    await d.waitFor(async () => (await app.text('avatarStatus')) === '输入中' && (await app.text('typedText')) === '',
      { what: 'the next word', timeout: 30000 });
    const second = await app.text('wordText');
    await app.click('hintBtn');
    assert.equal(await app.text('typedText'), second[0]);

    await app.click('nextBtn');
    await app.until('stToday', '2', 'the skip to be counted');
    await d.waitFor(async () => (await app.text('typedText')) === '', { what: 'a fresh word after the skip' });

    const known = await app.text('wordText');
    await app.keys(Key.ARROW_DOWN);
    await app.until('stToday', '3', 'the known word to be counted');
    const after = await app.progress((p) => p.words[known] && p.words[known].interval === 21, 'the known word saved');
    assert.equal(after.words[second], undefined);  // a shown word skipped: still new

    // Ctrl+Z takes the known word back: its record leaves words.json, the word is asked again.
    await app.driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await app.until('stToday', '2', 'the undo to be counted');
    await app.progress((p) => !p.words[known], 'the known word gone from words.json');
    await app.until('wordText', known, 'the word asked again');
    await app.keys(Key.ARROW_DOWN);
    await app.until('stToday', '3', 'the known word to be counted again');

    // The statistics come from the history; the forecast is charted by the embedded uPlot.
    await app.click('statsBtn');
    await d.waitFor(() => app.driver.executeScript("return !!document.querySelector('#statsForecast .uplot canvas')"),
      { what: 'the forecast chart' });
    assert.equal(await app.text('sAnswers'), '3');
    assert.equal(await app.text('sNew'), '3');
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-stats.png'),
      Buffer.from(await app.driver.takeScreenshot(), 'base64'));
    await app.keys(Key.ESCAPE);
    assert.equal(await app.driver.executeScript("return document.getElementById('statsPanel').classList.contains('open')"), false);
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});

// A full-HD window shows the page larger, laid out as at 1365×768, rather than a small frame.
test('the page grows with a window larger than its design size', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    const inner = () => app.driver.executeScript('return [innerWidth, innerHeight]');
    const before = await inner();
    assert.ok(before[0] >= 1000 && before[0] <= 1148, `the usual window: ${before}`);
    await app.driver.manage().window().setRect({ width: 1920, height: 1080 });
    const [width, height] = await d.waitFor(async () => {
      const size = await inner();
      return size[0] < 1400 && size[0] > 1300 ? size : null;
    }, { what: 'the page zoomed to the larger window' });
    assert.ok(height <= 768 && height > 700, `${width}×${height}`);
    // The spelling keeps its full size: a zoom's rounding does not shrink it.
    await d.waitFor(() => app.driver.executeScript(
      "return getComputedStyle(document.querySelector('.typed-line')).fontSize === '40px'"),
    { what: 'the typing line at its full size' });
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-1920x1080.png'),
      Buffer.from(await app.driver.takeScreenshot(), 'base64'));
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});

test('book, settings and reset survive a restart of the program', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    await app.click('backBtn');
    await d.click(app.driver, By.xpath("//div[contains(@class,'lib-card')][div[@class='name' and text()='四级 CET-4']]"));
    await app.until('bookTab', 'CET-4');
    await app.progress((p) => p.settings.lastBook === 'cet4', 'lastBook cet4 in words.json');

    await app.click('settingsBtn');
    await app.click('setSound');
    await app.progress((p) => p.settings.sound === false, 'sound off in words.json');
    await app.click('setPin');
    await app.progress((p) => p.settings.alwaysOnTop === true, 'alwaysOnTop in words.json');
    await app.driver.executeScript("const s = document.getElementById('setVoice'); s.value = 'slt'; s.dispatchEvent(new Event('change'));");
    await app.progress((p) => p.settings.voice === 'slt', 'the voice in words.json');
    await app.driver.executeScript("const s = document.getElementById('setSpeakNew'); s.value = 'on'; s.dispatchEvent(new Event('change'));");
    await app.progress((p) => p.settings.speakNew === 'on', 'speakNew in words.json');
    await app.driver.executeScript("const g = document.getElementById('setGoal'); g.value = '45'; g.dispatchEvent(new Event('change'));");
    await app.progress((p) => p.settings.dailyGoal === 45, 'the daily goal in words.json');
    await app.close();

    await app.open();
    assert.equal(await app.text('bookTab'), 'CET-4');
    assert.equal(await app.driver.executeScript("return document.getElementById('setSound').checked"), false);
    assert.equal(await app.driver.executeScript("return document.getElementById('setPin').checked"), true);
    assert.equal(await app.driver.executeScript("return document.getElementById('setVoice').value"), 'slt');
    assert.equal(await app.driver.executeScript("return document.getElementById('setSpeakNew').value"), 'on');
    assert.equal(await app.text('stGoal'), '/45');

    // Answer one word so there is progress to reset, then the two clicks.
    await app.keys(Key.ARROW_DOWN);
    await app.progress((p) => Object.keys(p.words).length === 1, 'one record');
    await app.click('settingsBtn');
    await app.click('setReset');
    assert.equal(await app.text('setReset'), '确认重置？');
    await app.click('setReset');
    await app.progress((p) => Object.keys(p.words).length === 0 && Object.keys(p.books).length === 0,
      'an empty progress after the reset');
    assert.equal(home.readProgress().settings.lastBook, 'cet4');
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});

test('nothing inline runs and no other document invokes a command', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    // The page itself can: it saves a baseline.
    await app.driver.executeAsyncScript('const done = arguments[0]; __nimbra__.invoke("progress.save").then(done);');
    const before = fs.readFileSync(home.progressFile, 'utf8');
    // Every answer of the app scheme carries the policy.
    const policies = await app.driver.executeAsyncScript(`const done = arguments[0];
      Promise.all(['/index.html', '/js/app.js', '/speech/rms/1000/apple.wav', '/speech/rms/1000/42.wav'].map((u) =>
        fetch(u).then((r) => [u, r.status, r.headers.get('Content-Type'), r.headers.get('Content-Security-Policy'),
          r.headers.get('Access-Control-Allow-Origin')])))
        .then(done, (e) => done(String(e)));`);
    assert.deepEqual(policies.map((p) => p.slice(0, 3)), [['/index.html', 200, 'text/html'],
      ['/js/app.js', 200, 'application/javascript'], ['/speech/rms/1000/apple.wav', 200, 'audio/wav'],
      ['/speech/rms/1000/42.wav', 404, 'text/plain']]);
    for (const [u, , , policy, cors] of policies) {
      assert.match(String(policy), /^default-src 'self'; script-src 'self'/, u);
      assert.equal(cors, null, u);
    }
    const attack = `
      const invoke = {id: 1, cmd: 'settings.set', args: {sound: false}};
      const msg = JSON.stringify(invoke);
      try { parent.chrome.webview.postMessage(invoke); } catch (e) {}
      try { window.webkit.messageHandlers.nimbra.postMessage('app://quillmere\\n' + msg); } catch (e) {}
      try { document.dispatchEvent(new CustomEvent('nimbra-post', {detail: msg})); } catch (e) {}
      try { parent.document.dispatchEvent(new CustomEvent('nimbra-post', {detail: msg})); } catch (e) {}
      try { parent.postMessage(msg, '*'); } catch (e) {}
      parent.postMessage('tried', '*');`;
    // A script written into the page, and a framed document's: the policy runs neither.
    await app.driver.executeScript(`
      window.__tried = false;
      window.__ran = false;
      window.addEventListener('message', (e) => { if (e.data === 'tried') window.__tried = true; });
      const s = document.createElement('script');
      s.textContent = 'window.__ran = true;';
      document.body.appendChild(s);
      const f = document.createElement('iframe');
      f.setAttribute('sandbox', 'allow-scripts');
      f.srcdoc = '<script>' + ${JSON.stringify(attack)} + '<\\/script>';
      document.body.appendChild(f);`);
    await d.sleep(1500);
    assert.equal(await app.driver.executeScript('return window.__ran'), false);
    assert.equal(await app.driver.executeScript('return window.__tried'), false);
    assert.equal(fs.readFileSync(home.progressFile, 'utf8'), before);
    const boot = await app.driver.executeAsyncScript('const done = arguments[0]; __nimbra__.invoke("boot").then(done);');
    assert.equal(boot.settings.sound, true);
    // A lone surrogate half in an argument is answered, not dropped with the promise pending.
    const spoken = await app.driver.executeAsyncScript(
      'const done = arguments[0]; __nimbra__.invoke("speak", {text: "a\\ud800b"}).then((r) => done(Array.isArray(r.visemes)), (e) => done(String(e)));');
    assert.equal(spoken, true);
    // And in a key: answered, as a key boot does not take.
    const keyed = await app.driver.executeAsyncScript(
      'const done = arguments[0]; __nimbra__.invoke("boot", {["k\\ud800"]: 1}).then((r) => done(typeof r.book), (e) => done(e.kind + " " + e.message));');
    assert.match(keyed, /^argument boot：参数 k.* 不是这个命令的参数$/);
    // Text the reply carries back comes as it went, whatever would end a string or a script.
    const awkward = 'q\'"\\\u2028\u2029</script>${1}😀';
    const echoed = await app.driver.executeAsyncScript(
      'const done = arguments[1]; __nimbra__.invoke(arguments[0]).then(() => done("answered"), (e) => done(e.message));', awkward);
    assert.equal(echoed, '没有这个命令：' + awkward);
    // A word's audio comes from the app scheme, made for the address; anything else there is a 404.
    const audio = await app.driver.executeAsyncScript(`const done = arguments[0];
      __nimbra__.invoke('speak', { text: 'remember' }).then(async (r) => {
        const good = await fetch(r.url);
        const bytes = new Uint8Array(await good.arrayBuffer());
        const bad = await fetch('/speech/rms/1000/..%2Fwords.json.wav');
        done([r.url, good.status, good.headers.get('Content-Type'), String.fromCharCode(...bytes.slice(0, 4)), bytes.length, bad.status]);
      }, (e) => done(String(e)));`);
    assert.deepEqual(audio.slice(0, 4), ['/speech/rms/1000/remember.wav', 200, 'audio/wav', 'RIFF']);
    assert.ok(audio[4] > 10000, `${audio[4]} bytes`);
    assert.equal(audio[5], 404);
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});

test('a failed save is shown until a save succeeds; the page cannot be navigated away', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    await app.keys(Key.ARROW_DOWN);
    await app.progress((p) => Object.keys(p.words).length === 1, 'one record');
    const visible = () => app.driver.executeScript(
      "return getComputedStyle(document.getElementById('saveWarning')).display !== 'none'");
    assert.equal(await visible(), false);

    // A folder where the temporary file must go: every save fails until it is gone.
    const blocker = home.progressFile + '.tmp';
    fs.mkdirSync(path.join(blocker, 'inside'), { recursive: true });
    await app.keys(Key.ARROW_DOWN);
    await d.waitFor(visible, { what: 'the save warning' });
    assert.match(await app.text('saveWarning'), /^进度未能保存：words\.json\.tmp/);
    assert.equal(Object.keys(home.readProgress().words).length, 1);
    const bootLog = path.join(home.env.XDG_CACHE_HOME, 'nimbra_quillmere', '_boot.log');
    fs.mkdirSync(d.SHOTS, { recursive: true });
    fs.writeFileSync(path.join(d.SHOTS, 'desktop-save-warning.png'),
      Buffer.from(await app.driver.takeScreenshot(), 'base64'));

    fs.rmSync(blocker, { recursive: true });
    await app.keys(Key.ARROW_DOWN);
    await app.progress((p) => Object.keys(p.words).length === 3, 'all three answers saved');
    await d.waitFor(async () => !(await visible()), { what: 'the warning to go' });
    assert.ok(fs.existsSync(bootLog));

    // The page stays the page: a navigation to about:blank is refused.
    await app.driver.executeScript("location.href = 'about:blank'");
    await d.sleep(800);
    assert.equal(await app.driver.executeScript('return location.origin'), 'app://quillmere');
    const answer = await app.driver.executeAsyncScript(
      'const done = arguments[0]; __nimbra__.invoke("boot").then(done);');
    assert.equal(answer.settings.mode, 'spelling');
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});

test('the dictation mode is saved and comes back after a restart', async () => {
  const home = d.makeHome();
  const app = await session(home);
  try {
    await app.open();
    await app.click('settingsBtn');
    await app.driver.executeScript("const s = document.getElementById('setMode'); s.value = 'dictation'; s.dispatchEvent(new Event('change'));");
    await app.progress((p) => p.settings.mode === 'dictation', 'mode dictation in words.json');
    await app.close();

    await app.open();
    assert.equal(await app.driver.executeScript("return document.getElementById('setMode').value"), 'dictation');
    assert.match(await app.text('wordText'), /^[_ \-]+$/);
  } finally {
    if (app.driver) await app.close();
    app.stop();
    await home.remove();
  }
});
