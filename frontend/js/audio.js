// All the sound the page makes: spoken words (audio from the native side's voice, else the
// web view's speech synthesis), and short synthesised tones as typing feedback. Nothing here
// ever throws at the caller.
import { invoke } from './bridge.js';

// The mouth's shapes for recorded audio, from its loudness: 0 (closed) to 4 (widest), every
// 80 ms, then closed.
export function loudnessTimeline(buffer) {
  const STEP = 0.08;
  const samples = buffer.getChannelData(0);
  const per = Math.max(1, Math.round(buffer.sampleRate * STEP));
  const levels = [];
  for (let at = 0; at < samples.length; at += per) {
    let sum = 0;
    const end = Math.min(samples.length, at + per);
    for (let i = at; i < end; i++) sum += samples[i] * samples[i];
    levels.push(Math.sqrt(sum / Math.max(1, end - at)));
  }
  const loudest = Math.max(1e-6, ...levels);
  const timeline = levels.map((level, i) => [i * STEP, Math.min(4, Math.round((level / loudest) * 4))]);
  timeline.push([levels.length * STEP, 0]);
  return timeline;
}

export const audio = {
  _ctx: null,

  // Says `text`, hands the mouth-shape timeline to onVisemes (then null when it has played),
  // and calls onDone(heard) exactly once: when the audio or the utterance ends or fails, or by
  // a fallback timer when nothing reports back. `heard` is false when nothing was ever spoken
  // (no voice, no audio device: the engines then stay silent without an error). The native
  // side says the word in the learner's voice; a text it cannot say goes to the web view's
  // speech. `opts.slow`: said slower, as asked for by a second "again".
  // `prepared` (from prepare(), for this text said at its normal pace): played at once.
  speak: function (text, opts, onVisemes, onDone, prepared) {
    var self = this;
    var done = false;
    var started = false;
    var arrived;
    this._coming = new Promise(function (resolve) { arrived = resolve; });
    function finish() {
      arrived();
      if (done) return;
      done = true;
      if (onDone) onDone(started);
    }
    if (!text) {
      finish();
      return Promise.resolve();
    }
    var args = opts && opts.slow ? { text: text, slow: true } : { text: text };
    var ready = prepared && prepared.text === text && !(opts && opts.slow) ? prepared : null;
    var request;
    try {
      request = ready ? Promise.resolve(ready.answer) : invoke('speak', args);
    } catch (e) {
      request = Promise.reject(e);
    }
    return request
      .then(function (answer) { return answer && typeof answer === 'object' ? answer : {}; },
        function () { return {}; })
      .then(function (answer) {
        var timeline = Array.isArray(answer.visemes) ? answer.visemes : null;
        var begun = function () {
          started = true;
          arrived();
        };
        var heard = function () { started = true; finish(); };
        var mouth = function (shapes) {
          if (!shapes || !onVisemes) return;
          onVisemes(shapes);
          var last = shapes.length ? shapes[shapes.length - 1][0] : 0.5;
          setTimeout(function () { onVisemes(null); }, last * 1000 + 200);
        };
        // What the native side cannot give or the page cannot play, the web view says.
        var utter = function () { self._utter(text, begun, finish); };
        var voice = function () {
          mouth(timeline);
          if (!(typeof answer.url === 'string' && self._play(answer.url, begun, heard, utter))) utter();
        };
        // A recording the learner brought, the mouth following its loudness; one the web view
        // cannot decode gives way to the voice.
        var recorded = function (buffer) { mouth(loudnessTimeline(buffer)); };
        var recording = typeof answer.recording === 'string';
        var played;
        if (ready && ready.buffer) {
          played = self._start(ready.buffer, begun, heard);
          if (ready.recorded) recorded(ready.buffer);
          else mouth(timeline);
        } else if (recording) {
          played = self._play(answer.recording, begun, heard, voice, recorded);
          if (!played) mouth(timeline);
        } else {
          played = typeof answer.url === 'string' && self._play(answer.url, begun, heard, utter);
          mouth(timeline);
        }
        if (!played) utter();
        // A recording's length is known only once it is decoded: the fallback waits longer.
        var seconds = typeof answer.seconds === 'number' ? answer.seconds : 0;
        setTimeout(finish, recording ? 8000 : played ? seconds * 1000 + 1500
          : 900 + Math.max(text.length, 1) * 130 + 900);
      });
  },

  // The web view's own speech, for what the native side cannot say.
  _utter: function (text, onStart, onEnd) {
    var synth = window.speechSynthesis;
    var Utterance = window.SpeechSynthesisUtterance;
    if (!synth || !Utterance) return;
    try {
      var utterance = new Utterance(text);
      utterance.lang = 'en-US'; // every voice it has is American
      utterance.rate = 0.9;
      utterance.onstart = onStart;
      utterance.onend = function () {
        onStart();
        onEnd();
      };
      utterance.onerror = onEnd;
      synth.cancel();
      synth.speak(utterance);
    } catch (e) {
      // No voice or a failing engine: the fallback timer completes the word.
    }
  },

  // The word's audio fetched and decoded, and the tone context woken, before the word is
  // shown: then it is heard as it appears. Resolves within PREPARE_MS with { text, answer,
  // buffer }, the buffer null when it is not ready by then (speak() then fetches it itself).
  PREPARE_MS: 400,
  prepare: function (text) {
    var self = this;
    var ctx = this.context();
    var ready = invoke('speak', { text: text }).then(function (answer) {
      var out = { text: text, answer: answer && typeof answer === 'object' ? answer : {}, buffer: null };
      var url = typeof out.answer.recording === 'string' ? out.answer.recording : out.answer.url;
      if (!ctx || !ctx.decodeAudioData || typeof fetch !== 'function' || typeof url !== 'string') {
        return out;
      }
      self._wake(ctx);
      return self._fetch(ctx, url).then(function (buffer) {
        out.buffer = buffer;
        out.recorded = url === out.answer.recording;
        return out;
      }, function () { return out; });
    }).catch(function () { return null; });
    var late = new Promise(function (resolve) { setTimeout(function () { resolve(null); }, self.PREPARE_MS); });
    return Promise.race([ready, late]);
  },

  _wake: function (ctx) {
    clearTimeout(this._quiet); // not suspended while a word is said
    if (ctx.state === 'suspended' && ctx.resume) {
      ctx.resume().catch(function () {
        // Not allowed to play: the fallback timer completes the word, unheard.
      });
    }
  },

  // The last words' audio, decoded, by address: a word is said again after its answer (and
  // once more when prepared), and decoding costs far more than playing. An address names one
  // voice, pace and text, so its audio never changes; audio that failed is asked for again.
  KEPT: 2,
  _kept: [],

  _fetch: function (ctx, url) {
    var kept = this._kept;
    for (var i = 0; i < kept.length; i++) {
      if (kept[i].url === url) return kept[i].buffer;
    }
    var buffer = fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      return ctx.decodeAudioData(bytes);
    });
    var entry = { url: url, buffer: buffer };
    kept.unshift(entry);
    kept.length = Math.min(kept.length, this.KEPT);
    buffer.catch(function () {
      var at = kept.indexOf(entry);
      if (at >= 0) kept.splice(at, 1);
    });
    return buffer;
  },

  // Plays decoded audio through the tone context: `onStart` when it plays, `onEnd` when it
  // has. False when there is no context.
  _start: function (buffer, onStart, onEnd) {
    var ctx = this.context();
    if (!ctx) return false;
    var self = this;
    this._wake(ctx);
    this.stop();
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.onended = function () {
      if (self._source === source) self._source = null;
      self._restSoon();
      onEnd();
    };
    this._source = source;
    source.start();
    if (ctx.state === 'running') onStart();
    return true;
  },

  // Fetches the word's audio from the app and plays it through the tone context: `onStart`
  // when it plays, `onEnd` when it has, `onFail` when it cannot be had or decoded, `onBuffer`
  // with the decoded audio as it begins. False when there is no audio context.
  _play: function (url, onStart, onEnd, onFail, onBuffer) {
    var ctx = this.context();
    if (!ctx || !ctx.decodeAudioData || typeof fetch !== 'function') return false;
    var self = this;
    this._wake(ctx);
    this._fetch(ctx, url).then(function (buffer) {
      self._start(buffer, onStart, onEnd);
      if (onBuffer) onBuffer(buffer);
    }, onFail);
    return true;
  },

  // Resolves once the word said last is heard (or has ended unheard), or after `ms`: work that
  // would compete with its fetch and decoding waits that long at most.
  _coming: null,
  settled: function (ms) {
    var coming = this._coming;
    if (!coming) return Promise.resolve();
    return Promise.race([coming, new Promise(function (resolve) { setTimeout(resolve, ms); })]);
  },

  // Stops whatever is being said; the pending completions still run, once each.
  _source: null,

  stop: function () {
    try {
      var source = this._source;
      this._source = null;
      if (source) {
        source.onended = null; // a word stopped is not a word heard to its end
        source.stop();
      }
      if (window.speechSynthesis) window.speechSynthesis.cancel();
    } catch (e) {
      // Nothing is said, then: there is nothing to stop.
    }
  },

  // The tone context takes a quarter of a second to make: made when the page is up rather
  // than at the learner's first key, and suspended QUIET_MS after the last tone, since a
  // running one keeps the audio threads busy while the learner thinks.
  QUIET_MS: 3000,
  _quiet: 0,

  context: function () {
    try {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!this._ctx && Context) {
        this._ctx = new Context();
        this._restSoon();
      }
    } catch (e) {
      // No audio device: the tones are feedback only, typing goes on without them.
    }
    return this._ctx;
  },

  _restSoon: function () {
    var ctx = this._ctx;
    clearTimeout(this._quiet);
    this._quiet = setTimeout(function () {
      if (ctx.state === 'running' && ctx.suspend) {
        ctx.suspend().catch(function () {
          // Still running: it costs what it did, nothing else is wrong.
        });
      }
    }, this.QUIET_MS);
  },

  // A 130 ms tone: a sine for a right key, a louder square for a wrong one.
  blip: function (freq, ok) {
    try {
      var ctx = this.context();
      if (!ctx) return;
      // Suspended, its clock stands still: the tone below starts when it runs again.
      if (ctx.state === 'suspended' && ctx.resume) {
        ctx.resume().catch(function () {
          // Not allowed to play yet: this tone is lost, the next key tries again.
        });
      }
      var osc = ctx.createOscillator();
      var gain = ctx.createGain();
      osc.type = ok ? 'sine' : 'square';
      osc.frequency.value = freq;
      var now = ctx.currentTime;
      gain.gain.setValueAtTime(0.0001, now);
      gain.gain.exponentialRampToValueAtTime(ok ? 0.12 : 0.18, now + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, now + 0.12);
      osc.connect(gain);
      gain.connect(ctx.destination);
      osc.start(now);
      osc.stop(now + 0.13);
      this._restSoon();
    } catch (e) {
      // A tone is feedback only; a failing audio device must not disturb typing.
    }
  }
};
