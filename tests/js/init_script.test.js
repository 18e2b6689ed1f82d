'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { createPage } = require('./support/page');

// A stand-in for the host's window.chrome.webview: records posts, delivers replies.
function installFakeWebview(window) {
  const target = new window.EventTarget();
  const posted = [];
  target.postMessage = (text) => posted.push(text);
  window.chrome = { webview: target };
  return {
    posted,
    reply(data) {
      const event = new window.Event('message');
      event.data = data;
      target.dispatchEvent(event);
    },
  };
}

const plain = (value) => JSON.parse(JSON.stringify(value));

function bridgePage() {
  let webview;
  const page = createPage({ beforeScripts: (w) => { webview = installFakeWebview(w); } });
  page.load('host/init_script.js');
  return { page, webview, nimbra: page.window.__nimbra__ };
}

test('invoke posts the invoke with increasing ids and {} for missing args', () => {
  const { webview, nimbra } = bridgePage();
  nimbra.invoke('boot');
  nimbra.invoke('word.grade', { typed: 'apple' });
  nimbra.invoke('x', 0);
  assert.deepEqual(plain(webview.posted), [
    { id: 1, cmd: 'boot', args: {} },
    { id: 2, cmd: 'word.grade', args: { typed: 'apple' } },
    { id: 3, cmd: 'x', args: {} },
  ]);
});

test('replies settle the matching promise once: ok resolves, an error rejects', async () => {
  const { webview, nimbra } = bridgePage();
  const first = nimbra.invoke('a');
  const second = nimbra.invoke('b');
  const third = assert.rejects(nimbra.invoke('c'), { message: '没有这个命令：c' });
  webview.reply({ id: 2, ok: true, result: { saved: false } });
  webview.reply({ id: 1, ok: true, result: [1, 2] });
  webview.reply({ id: 3, ok: false, error: '没有这个命令：c' });
  webview.reply({ id: 1, ok: true, result: 'late' });  // already settled: ignored
  webview.reply({ id: 99, ok: true, result: 0 });      // unknown id: ignored
  webview.reply('not a reply');                         // ignored
  webview.reply(null);
  // values made in the page's realm: compare their JSON form
  assert.deepEqual(plain(await first), [1, 2]);
  assert.deepEqual(plain(await second), { saved: false });
  await third;
  assert.deepEqual(Object.keys(nimbra._invokeCallbacks), []);
});

test('events reach every listener in order; a throwing listener does not stop the next', () => {
  const { page, nimbra } = bridgePage();
  const seen = [];
  nimbra.listen('book.changed', (d) => seen.push(['one', d]));
  nimbra.listen('book.changed', () => { throw new Error('bad listener'); });
  nimbra.listen('book.changed', (d) => seen.push(['three', d]));
  page.window.__nimbra_internal_emit({ data: { id: 'cet4' }, event: 'book.changed' });
  assert.deepEqual(plain(seen), [['one', { id: 'cet4' }], ['three', { id: 'cet4' }]]);
  // Nothing is logged for a delivered event: only the listener's failure.
  assert.deepEqual(page.logs.map((l) => [l.level, l.args[0]]),
    [['error', '[Nimbra] Event listener error for "book.changed":']]);
});

test('emit rejects payloads that are not objects, and an event without listeners is dropped', () => {
  const { page, nimbra } = bridgePage();
  const got = [];
  nimbra.listen('e', (d) => got.push(d));
  page.window.__nimbra_internal_emit({ event: 'e', data: 'x'.repeat(500) });
  page.window.__nimbra_internal_emit(undefined);
  page.window.__nimbra_internal_emit('text');
  const invalid = page.logs.filter((l) => l.args[0] === '[Nimbra] Invalid payload:');
  assert.equal(invalid.length, 2);
  page.window.__nimbra_internal_emit({ event: 'none', data: 1 });
  assert.equal(got.length, 1);
  assert.equal(page.logs.length, 2);
});

test('the function listen returns removes every registration of that callback', () => {
  const { page, nimbra } = bridgePage();
  let calls = 0;
  const cb = () => { calls += 1; };
  const other = () => { calls += 100; };
  const stop = nimbra.listen('e', cb);
  nimbra.listen('e', cb);
  nimbra.listen('e', other);
  stop();
  page.window.__nimbra_internal_emit({ event: 'e' });
  assert.equal(calls, 100);
  nimbra.removeListener('e', other);
  nimbra.removeListener('never', other);
  page.window.__nimbra_internal_emit({ event: 'e' });
  assert.equal(calls, 100);
});

// The page's side of the host's messaging: a lone surrogate half anywhere in a message, key or
// value, reaches the host as U+FFFD, so the text is JSON the host reads and the invoke is
// answered; a backslash written before "ud800" stays text.
test('the shim sends well-formed text whatever the message holds', () => {
  const page = createPage();
  const posted = [];
  page.window.document.addEventListener('nimbra-post', (e) => posted.push(e.detail));
  page.load('host/gtk/page_shim.js');
  page.window.chrome.webview.postMessage({ id: 1, cmd: 'boot',
    args: { ['k\ud800']: 1, v: 'a\udc00b', pair: '😀', text: '\\ud800', nested: [{ ['\udbff']: 'x\ud800' }] } });
  assert.equal(posted.length, 1);
  assert.ok(!/\\u[dD][89a-fA-F]/.test(posted[0].replace(/\\\\/g, '')), posted[0]);
  const sent = JSON.parse(posted[0]);
  assert.deepEqual(Object.keys(sent.args), ['k\ufffd', 'v', 'pair', 'text', 'nested']);
  assert.equal(sent.args.v, 'a\ufffdb');
  assert.equal(sent.args.pair, '😀');
  assert.equal(sent.args.text, '\\ud800');
  assert.deepEqual(sent.args.nested, [{ '\ufffd': 'x\ufffd' }]);
});
