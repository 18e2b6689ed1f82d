// All the sound the page makes: spoken words through the web view's speech synthesis, and
// short synthesised tones as typing feedback. Nothing here ever throws at the caller.
import { invoke } from './bridge.js';

export const audio = {
  _ctx: null,

  // Says `text`, hands the mouth-shape timeline to onVisemes (then null when it has played),
  // and calls onDone(heard) exactly once: on the utterance's end or error, or by a fallback
  // timer when the speech engine never reports back. `heard` is false when nothing was ever
  // spoken (no voice, no audio device: the engine then stays silent without an error).
  speak: function (text, accent, onVisemes, onDone) {
    var done = false;
    var started = false;
    function finish() {
      if (done) return;
      done = true;
      if (onDone) onDone(started);
    }
    if (!text) {
      finish();
      return Promise.resolve();
    }
    var lang = accent || 'en-US';
    var request;
    try {
      request = invoke('speak', { text: text });
    } catch (e) {
      request = Promise.reject(e);
    }
    return request
      .then(function (answer) { return answer && answer.visemes ? answer.visemes : null; },
        function () { return null; })
      .then(function (timeline) {
        var synth = window.speechSynthesis;
        var Utterance = window.SpeechSynthesisUtterance;
        if (synth && Utterance) {
          try {
            var utterance = new Utterance(text);
            utterance.lang = lang;
            utterance.rate = 0.9;
            utterance.onstart = function () { started = true; };
            utterance.onend = function () {
              started = true;
              finish();
            };
            utterance.onerror = finish;
            synth.cancel();
            synth.speak(utterance);
          } catch (e) {
            // No voice or a failing engine: the fallback timer below completes the word.
          }
        }
        setTimeout(finish, 900 + Math.max(text.length, 1) * 130 + 900);
        if (timeline && onVisemes) {
          onVisemes(timeline);
          var last = timeline.length ? timeline[timeline.length - 1][0] : 0.5;
          setTimeout(function () { onVisemes(null); }, last * 1000 + 200);
        }
      });
  },

  // Stops whatever is being said; the pending completions still run, once each.
  stop: function () {
    try {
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
