'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./support/page');
const { installFakeClock, settle } = require('./support/fake_clock');

// Fake speech synthesis: records utterances; the test ends or fails them by hand.
function installFakeSpeech(window) {
  const speech = { spoken: [], cancels: 0 };
  window.SpeechSynthesisUtterance = function (text) { this.text = text; };
  window.speechSynthesis = {
    speak: (u) => speech.spoken.push(u),
    // Cancelling ends the current utterance with an error, as browsers do.
    cancel: () => {
      speech.cancels += 1;
      const current = speech.spoken.at(-1);
      if (current && !current.finished) { current.finished = true; current.onerror?.({ error: 'interrupted' }); }
    },
  };
  return speech;
}

// `answer` answers the bridge; by default speak gives the timeline of "map".
const MAP = { ok: true, visemes: [[0, 4], [0.12, 1], [0.24, 4], [0.36, 0]] };

async function audioPage({ speech = true, answer = () => MAP } = {}) {
  let clock;
  let fakeSpeech = null;
  const invokes = [];
  const page = createPage({
    beforeScripts: (w) => {
      clock = installFakeClock(w);
      if (speech) fakeSpeech = installFakeSpeech(w);
      w.__nimbra__ = {
        invoke: (cmd, args) => {
          invokes.push([cmd, { ...args }]);
          return answer(cmd, args);
        },
        listen: () => () => {},
      };
    },
  });
  const { audio } = await page.importModule('frontend/js/audio.js');
  return { page, clock, speech: fakeSpeech, invokes, fx: audio };
}

async function speak(t, text, opts = {}) {
  const done = [];
  const heard = [];
  const visemes = [];
  await t.fx.speak(text, opts, (v) => visemes.push(v && v.length), (h) => {
    done.push(t.clock.now);
    heard.push(h);
  });
  await settle();
  return { done, heard, visemes };
}

test('an empty text completes at once without asking the bridge', async () => {
  const t = await audioPage();
  const r = await speak(t, '');
  assert.equal(r.done.length, 1);
  assert.equal(t.invokes.length, 0);
});

test('the utterance is set up and completes once, whichever report comes first', async () => {
  for (const order of [['end', 'error', 'timer'], ['error', 'end', 'timer'], ['timer', 'end', 'error']]) {
    const t = await audioPage();
    const start = t.clock.now;
    const r = await speak(t, 'apple');
    const u = t.speech.spoken[0];
    assert.deepEqual([u.text, u.lang, u.rate], ['apple', 'en-US', 0.9]);
    assert.deepEqual(t.invokes[0], ['speak', { text: 'apple' }]);
    for (const what of order) {
      if (what === 'end') { t.clock.tick(800); u.onend(); }
      if (what === 'error') u.onerror({});
      if (what === 'timer') t.clock.tick(2450);
    }
    t.clock.tick(5000);
    assert.equal(r.done.length, 1, order.join());
    if (order[0] === 'end') assert.equal(r.done[0] - start, 800);
  }
});

test('without speech synthesis the fallback timer completes: 2450 ms for five letters', async () => {
  const t = await audioPage({ speech: false });
  const start = t.clock.now;
  const r = await speak(t, 'apple');
  assert.deepEqual(t.invokes[0], ['speak', { text: 'apple' }]);
  t.clock.tick(2449);
  assert.equal(r.done.length, 0);
  t.clock.tick(1);
  assert.deepEqual(r.done, [start + 2450]);
  assert.deepEqual(r.visemes, [4, null]);
});

test('the timeline is handed over, then withdrawn after its end plus 200 ms', async () => {
  const t = await audioPage();
  const r = await speak(t, 'map');
  assert.deepEqual(r.visemes, [4]);
  t.clock.tick(559);
  assert.deepEqual(r.visemes, [4]);
  t.clock.tick(1);
  assert.deepEqual(r.visemes, [4, null]);
});

test('a failed or odd bridge answer gives no timeline but the word is still spoken', async () => {
  for (const answer of [() => Promise.reject(new Error('x')), () => Promise.resolve({ error: '没有这个命令：speak' }),
    () => { throw new Error('sync'); }]) {
    const t = await audioPage({ answer });
    const r = await speak(t, 'go');
    assert.deepEqual(r.visemes, []);
    assert.equal(t.speech.spoken.length, 1);
    t.clock.tick(10000);
    assert.equal(r.done.length, 1);
  }
  const empty = await audioPage({ answer: () => Promise.resolve({ ok: true, visemes: [] }) });
  const r = await speak(empty, 'go');
  assert.deepEqual(r.visemes, [0]);
  empty.clock.tick(699);
  assert.deepEqual(r.visemes, [0]);
  empty.clock.tick(1);
  assert.deepEqual(r.visemes, [0, null]);
});

test('a second word cancels the first, whose completion comes through its error', async () => {
  const t = await audioPage();
  const first = await speak(t, 'one');
  const second = await speak(t, 'two');
  assert.equal(first.done.length, 1);
  assert.equal(second.done.length, 0);
  t.speech.spoken[1].onend();
  t.clock.tick(10000);
  assert.equal(first.done.length, 1);
  assert.equal(second.done.length, 1);
});

test('a throwing speech engine is swallowed', async () => {
  const t = await audioPage();
  t.page.window.speechSynthesis.speak = () => { throw new Error('no voice'); };
  const r = await speak(t, 'hi');
  t.clock.tick(900 + 2 * 130 + 900);
  assert.equal(r.done.length, 1);
});

test('blip shapes its tone, reuses one context, and is silent without Web Audio', async () => {
  const t = await audioPage();
  assert.doesNotThrow(() => t.fx.blip(660, true));
  assert.equal(t.fx._ctx, null);

  const log = [];
  let contexts = 0;
  t.page.window.webkitAudioContext = function () {
    contexts += 1;
    this.currentTime = 2;
    this.destination = 'out';
    this.createOscillator = () => ({
      frequency: {},
      connect: (n) => log.push(['connect', n.name]),
      start: (at) => log.push(['start', at]),
      stop: (at) => log.push(['stop', at]),
      set type(v) { log.push(['type', v]); },
      set name(v) {},
    });
    this.createGain = () => ({
      name: 'gain',
      gain: {
        setValueAtTime: (v, at) => log.push(['set', v, at]),
        exponentialRampToValueAtTime: (v, at) => log.push(['ramp', v, +at.toFixed(3)]),
      },
      connect: (n) => log.push(['connect', n]),
    });
  };
  t.fx.blip(220, false);
  assert.deepEqual(log, [['type', 'square'], ['set', 0.0001, 2], ['ramp', 0.18, 2.01], ['ramp', 0.0001, 2.12],
    ['connect', 'gain'], ['connect', 'out'], ['start', 2], ['stop', 2.13]]);
  log.length = 0;
  t.fx.blip(660, true);
  assert.deepEqual(log.slice(0, 3), [['type', 'sine'], ['set', 0.0001, 2], ['ramp', 0.12, 2.01]]);
  assert.equal(contexts, 1);

  t.page.window.webkitAudioContext = function () { throw new Error('no device'); };
  t.fx._ctx = null;
  assert.doesNotThrow(() => t.fx.blip(440, true));
});

test('the tone context is made ahead, rests after the last tone and wakes at the next', async () => {
  const t = await audioPage();
  const calls = [];
  t.page.window.AudioContext = function () {
    calls.push('new');
    this.state = 'running';
    this.currentTime = 0;
    this.suspend = () => { calls.push('suspend'); this.state = 'suspended'; return Promise.resolve(); };
    this.resume = () => { calls.push('resume'); this.state = 'running'; return Promise.resolve(); };
    const node = () => ({ frequency: {}, gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} },
      connect() {}, start() {}, stop() {} });
    this.createOscillator = node;
    this.createGain = node;
  };
  const ctx = t.fx.context();
  assert.equal(t.fx.context(), ctx);
  t.clock.tick(2999);
  assert.deepEqual(calls, ['new']);
  t.clock.tick(1);
  assert.deepEqual(calls, ['new', 'suspend']);

  // Typing: each tone pushes the rest back; a suspended context is resumed first.
  t.fx.blip(660, true);
  t.clock.tick(2000);
  t.fx.blip(660, true);
  t.clock.tick(2999);
  assert.deepEqual(calls, ['new', 'suspend', 'resume']);
  t.clock.tick(1);
  assert.deepEqual(calls, ['new', 'suspend', 'resume', 'suspend']);

  // A refused resume loses one tone and nothing else.
  ctx.resume = () => Promise.reject(new Error('not allowed'));
  assert.doesNotThrow(() => t.fx.blip(220, false));
  await settle();
});

test('a word counts as heard only when the engine started saying it', async () => {
  const cases = [
    ['started and ended', (u) => { u.onstart(); u.onend(); }, true],
    ['ended without a start event', (u) => { u.onend(); }, true],
    ['failed before a sound', (u) => { u.onerror({ error: 'synthesis-failed' }); }, false],
    ['never reported back (no audio device)', () => {}, false],
  ];
  for (const [name, engine, heard] of cases) {
    const t = await audioPage();
    const got = [];
    await t.fx.speak('map', 'en-US', null, (h) => got.push(h));
    await settle();
    engine(t.speech.spoken[0]);
    t.clock.tick(10000);
    await settle();
    assert.deepEqual(got, [heard], name);
  }
});

// The word's audio from the native side: fetched from the app (`status` its answer), decoded
// and played through the tone context.
// A recording's bytes are 20 long, the voice's 12: `decodes` may take one and not the other.
function installFakeAudio(window, { state = 'running', decodes = true, status = 200 } = {}) {
  const played = [];
  played.fetched = [];
  window.fetch = (url) => {
    played.fetched.push(url);
    const size = url.startsWith('/recordings/') ? 20 : 12;
    return Promise.resolve({ ok: status === 200, status, arrayBuffer: () => Promise.resolve(new ArrayBuffer(size)) });
  };
  window.AudioContext = function () {
    this.state = state;
    this.destination = 'out';
    this.resume = () => Promise.resolve();
    this.suspend = () => Promise.resolve();
    // Decoded: 0.4 s at 100 samples a second, quiet, then loud, then silent.
    const samples = Float32Array.from({ length: 40 }, (_, i) => (i < 8 ? 0.1 : i < 24 ? 0.8 : 0));
    this.decodeAudioData = (bytes) => ((typeof decodes === 'function' ? decodes(bytes.byteLength) : decodes)
      ? Promise.resolve({ bytes: bytes.byteLength, sampleRate: 100, getChannelData: () => samples })
      : Promise.reject(new Error('not audio')));
    this.createBufferSource = () => {
      const source = { connect() {}, start() { played.push(source); }, stop() { source.stopped = true; } };
      return source;
    };
  };
  return played;
}

const SPOKEN = { ok: true, url: '/speech/rms/714/remember.wav', seconds: 0.6, visemes: [[0, 0], [0.2, 4], [0.6, 0]] };

test('the native voice: the audio is played, its end finishes the word, heard', async () => {
  const t = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
  const played = installFakeAudio(t.page.window);
  const start = t.clock.now;
  const r = await speak(t, 'remember', { slow: true });
  assert.deepEqual(t.invokes[0], ['speak', { text: 'remember', slow: true }]);
  assert.deepEqual(played.fetched, ['/speech/rms/714/remember.wav']);
  assert.equal(played.length, 1);
  assert.equal(played[0].buffer.bytes, 12);
  assert.equal(t.speech.spoken.length, 0);  // the web view's speech is not asked
  assert.deepEqual(r.visemes, [3]);
  t.clock.tick(600);
  played[0].onended();
  assert.deepEqual(r.done, [start + 600]);
  assert.deepEqual(r.heard, [true]);
  t.clock.tick(5000);
  assert.equal(r.done.length, 1);
});

test('the native voice unheard or undecodable: the timer, or the web view\'s speech', async () => {
  // No audio device: the context never runs, nothing ends; the timer finishes after the audio.
  const silent = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
  installFakeAudio(silent.page.window, { state: 'suspended' });
  const start = silent.clock.now;
  const quiet = await speak(silent, 'remember');
  silent.clock.tick(2099);
  assert.equal(quiet.done.length, 0);
  silent.clock.tick(1);
  assert.deepEqual(quiet.done, [start + 2100]);
  assert.deepEqual(quiet.heard, [false]);

  // Audio that cannot be had or decoded: the web view says the word instead; when that stays
  // silent too, the timer finishes the word, unheard.
  for (const fault of [{ decodes: false }, { status: 404 }]) {
    const odd = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
    installFakeAudio(odd.page.window, fault);
    const r = await speak(odd, 'remember');
    assert.equal(odd.speech.spoken.length, 1, JSON.stringify(fault));
    odd.speech.spoken[0].onend();
    assert.deepEqual(r.heard, [true]);

    const mute = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
    installFakeAudio(mute.page.window, fault);
    mute.page.window.speechSynthesis.speak = () => {};
    const begun = mute.clock.now;
    const m = await speak(mute, 'remember');
    mute.clock.tick(2100);
    assert.deepEqual(m.done, [begun + 2100], JSON.stringify(fault));
    assert.deepEqual(m.heard, [false]);
  }
});

test('a word\'s own recording comes first, the mouth following its loudness; undecodable, the voice', async () => {
  const RECORDED = { ...SPOKEN, recording: '/recordings/0123456789abcdef0123456789abcdef.mp3' };
  const t = await audioPage({ answer: () => Promise.resolve(RECORDED) });
  const played = installFakeAudio(t.page.window);
  const shapes = [];
  await t.fx.speak('remember', {}, (v) => shapes.push(v), () => {});
  await settle();
  assert.deepEqual(played.fetched, [RECORDED.recording]);
  assert.equal(played[0].buffer.bytes, 20);
  // Every 80 ms: quiet, loud, loud, silent, silent; then closed.
  assert.deepEqual(Array.from(shapes[0], (s) => s[1]), [1, 4, 4, 0, 0, 0]);
  assert.equal(shapes.length, 1);

  const v = await audioPage({ answer: () => Promise.resolve(RECORDED) });
  const voiced = installFakeAudio(v.page.window, { decodes: (size) => size !== 20 });
  const fallback = [];
  await v.fx.speak('remember', {}, (s) => fallback.push(s), () => {});
  await settle();
  assert.deepEqual(voiced.fetched, [RECORDED.recording, SPOKEN.url]);
  assert.equal(voiced[0].buffer.bytes, 12);
  assert.deepEqual(JSON.parse(JSON.stringify(fallback[0])), SPOKEN.visemes);  // the voice's own shapes
  assert.equal(v.speech.spoken.length, 0);
});

test('a word said again is not fetched and decoded again; audio that failed is asked for again', async () => {
  const t = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
  const played = installFakeAudio(t.page.window);
  for (let i = 0; i < 3; i++) {
    t.fx.speak('remember', {}, () => {}, () => {});
    await settle();
  }
  assert.equal(played.length, 3);
  assert.deepEqual(played.fetched, [SPOKEN.url]);
  assert.ok(played.every((source) => source.buffer === played[0].buffer));

  const odd = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
  const failed = installFakeAudio(odd.page.window, { status: 404 });
  for (let i = 0; i < 2; i++) {
    odd.fx.speak('remember', {}, () => {}, () => {});
    await settle();
  }
  assert.deepEqual(failed.fetched, [SPOKEN.url, SPOKEN.url]);
});

test('a word prepared before it is shown plays at once: asked, fetched and decoded once', async () => {
  const t = await audioPage({ answer: () => Promise.resolve(SPOKEN) });
  const played = installFakeAudio(t.page.window);
  const prepared = t.fx.prepare('remember');
  await settle();
  const ready = await prepared;
  assert.equal(ready.buffer.bytes, 12);
  assert.deepEqual(played.fetched, ['/speech/rms/714/remember.wav']);
  assert.equal(played.length, 0); // ready, not yet heard
  const done = [];
  t.fx.speak('remember', {}, () => {}, (h) => done.push(h), ready);
  await settle();
  assert.equal(played.length, 1);
  assert.equal(t.invokes.length, 1);
  assert.equal(played.fetched.length, 1);
  played[0].onended();
  assert.deepEqual(done, [true]);

  // Said slower, or another word: prepared audio is not that, and is asked for again.
  t.fx.speak('remember', { slow: true }, () => {}, () => {}, ready);
  await settle();
  assert.equal(t.invokes.length, 2);

  // Not ready in time: nothing prepared, the word is fetched when said.
  const slow = await audioPage({ answer: () => new Promise(() => {}) });
  installFakeAudio(slow.page.window);
  const late = slow.fx.prepare('remember');
  slow.clock.tick(400);
  assert.equal(await late, null);
});
