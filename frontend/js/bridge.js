// The page's one way to the native side: QmBridge. Without a native bridge (the page opened in
// an ordinary browser) the facade talks to MockBridge, a small preview back-end in script that
// reads the committed word lists over HTTP and keeps a little progress in local storage.

// The mouth-shape timeline of a text, [seconds, class] per character, 0.12 s apart.
function QmVisemes(text) {
  var timeline = [];
  var t = 0;
  var chars = Array.from(String(text));
  for (var i = 0; i < chars.length; i++) {
    var ch = chars[i];
    var viseme = 0;
    if (ch.trim() !== '') {
      var c = ch.toLowerCase();
      if (c === 'a' || c === 'e') viseme = 1;
      else if (c === 'o' || c === 'u') viseme = 2;
      else if (c === 'i' || c === 'y') viseme = 3;
      else if (c === 'm' || c === 'b' || c === 'p') viseme = 4;
    }
    timeline.push([t, viseme]);
    t += 0.12; // added, not multiplied: the native timeline carries the same rounding
  }
  timeline.push([t, 0]);
  return timeline;
}

var MockBridge = (function () {
  var BOOKS = [
    { id: 'primary', file: 'primary.txt', name: '小学英语', level: '启蒙' },
    { id: 'middle', file: 'middle.txt', name: '初中英语', level: '义务教育' },
    { id: 'high', file: 'high.txt', name: '高中英语', level: '高考' },
    { id: 'cet4', file: 'cet4.txt', name: '四级 CET-4', level: '大学基础' },
    { id: 'cet6', file: 'cet6.txt', name: '六级 CET-6', level: '大学进阶' },
    { id: 'kaoyan', file: '考研.txt', name: '考研英语', level: '深造' },
    { id: 'gre', file: 'gre.txt', name: 'GRE', level: '留学考试' },
    { id: 'toefl', file: '托福.txt', name: '托福', level: '留学考试' },
    { id: 'ielts', file: '雅思.txt', name: '雅思', level: '留学考试' },
    { id: 'gmat', file: 'GMAT.txt', name: 'GMAT', level: '商科考试' },
    { id: 'sat', file: 'SAT.txt', name: 'SAT', level: '留学考试' },
    { id: '专四', file: '专四.txt', name: '英语专业四级', level: '专业' },
    { id: '专八', file: '专八.txt', name: '英语专业八级', level: '专业' },
    { id: '商务英语', file: '商务英语.txt', name: '商务英语', level: '实用' }
  ];
  var STORAGE_KEY = 'qm_progress';

  function readProgress() {
    try {
      var text = window.localStorage.getItem(STORAGE_KEY);
      var value = text ? JSON.parse(text) : {};
      return value && typeof value === 'object' ? value : {};
    } catch (e) {
      return {}; // unreadable storage or damaged JSON: start afresh
    }
  }

  function writeProgress(progress) {
    try {
      window.localStorage.setItem(STORAGE_KEY, JSON.stringify(progress));
    } catch (e) {
      // Storage full or unavailable: the preview keeps its progress in memory only.
    }
  }

  function parseWordList(text) {
    var words = [];
    var lines = String(text).split('\n');
    for (var i = 0; i < lines.length; i++) {
      var line = lines[i];
      if (line.charAt(line.length - 1) === '\r') line = line.slice(0, -1);
      if (line === '' || line.charAt(0) === '#') continue;
      var cols = line.split('\t');
      var entry = { spelling: cols[0] || '', pos: '', meaning: '', phrases: '', phonetic: '' };
      var senses = cols[1] || '';
      if (senses !== '') {
        var sep = senses.indexOf('::');
        if (sep >= 0) {
          entry.pos = senses.slice(0, sep);
          entry.meaning = senses.slice(sep + 2);
        } else {
          entry.meaning = senses;
        }
      }
      if (cols[2]) entry.phrases = cols[2];
      if (cols[3]) entry.phonetic = cols[3];
      if (entry.spelling !== '') words.push(entry);
    }
    return words;
  }

  function bookRow(id) {
    for (var i = 0; i < BOOKS.length; i++) if (BOOKS[i].id === id) return BOOKS[i];
    return null;
  }

  var mock = {
    _cache: {},
    _progress: readProgress(),
    _active: 'cet6',
    BOOKS: BOOKS,
    parseWordList: parseWordList,

    loadBook: function (id) {
      var self = this;
      if (self._cache[id]) return Promise.resolve(self._cache[id]);
      var row = bookRow(id);
      var file = row ? row.file : id + '.txt';
      return fetch('../../words/' + file)
        .then(function (response) {
          return response.ok ? response : fetch('words/' + file);
        })
        .then(function (response) { return response.text(); })
        .then(function (text) {
          var words = parseWordList(text);
          self._cache[id] = { words: words, total: words.length };
          return self._cache[id];
        });
    },

    grade: function (args) {
      var id = args.id;
      var correct = args.typed === id;
      var errors = typeof args.errorCount === 'number' ? args.errorCount : -Infinity;
      var q = correct ? (errors >= 1 ? 4 : 5) : (errors >= 2 ? 2 : 3);
      var stored = this._progress[id];
      var p = stored && typeof stored === 'object' && typeof stored.reps === 'number'
        ? stored : { mastery: 0, reps: 0 };
      if (q >= 3) {
        p.reps += 1;
        p.mastery = p.reps >= 3 ? 2 : 1;
      } else {
        p.reps = 0;
        p.mastery = p.mastery > 0 ? 1 : 0;
      }
      this._progress[id] = p;
      writeProgress(this._progress);
      return { correct: correct, clean: correct && !(errors > 0) && !(args.hints > 0),
        mastered: 0, total: 0 };
    },

    invoke: function (cmd, args) {
      var self = this;
      args = args || {};
      switch (cmd) {
        case 'boot':
          return Promise.resolve({ version: '1.0.0-mock', book: self._active, bookName: self._active,
            total: 0, mastered: 0,
            settings: { mode: 'spelling', accent: 'en-US', sound: true } });
        case 'book.list':
          return Promise.resolve(BOOKS.map(function (b) {
            return { id: b.id, name: b.name, level: b.level, total: 0, mastered: 0, path: 'words/' + b.file };
          }));
        case 'book.switch':
          self._active = args.id;
          return self.loadBook(self._active).then(function (book) {
            return { ok: true, id: self._active, name: self._active, total: book ? book.total : 0, mastered: 0 };
          });
        case 'word.next':
          return self.loadBook(self._active).then(function (book) {
            if (!book.words.length) return { id: '' };
            var w = book.words[Math.floor(Math.random() * book.words.length)];
            return { id: w.spelling, spelling: w.spelling, pos: w.pos, meaning: w.meaning,
              phrases: w.phrases, phonetic: w.phonetic, slot: 0,
              mode: args.mode || 'spelling' };
          });
        case 'word.grade':
          return Promise.resolve(self.grade(args));
        case 'word.skip':
          return Promise.resolve({ ok: true });
        case 'stats.history': // the preview keeps no history
          return Promise.resolve({ available: false, historyError: '预览模式不记录', goal: 30,
            today: { answers: 0, newWords: 0, minutes: 0, accuracy: 0 }, streak: 0,
            days: new Array(84).fill(0), wrongWords: [] });
        case 'stats.schedule':
          return Promise.resolve({ due: new Array(14).fill(0), books: BOOKS.map(function (b) {
            return { id: b.id, name: b.name, mastered: 0, total: 0 };
          }) });
        case 'progress.save':
          writeProgress(self._progress);
          return Promise.resolve({ ok: true, at: Date.now() });
        case 'speak':
          return Promise.resolve({ ok: true, visemes: QmVisemes(args.text || '') });
        case 'settings.set':
          return Promise.resolve(args);
        case 'window.pin':
          return Promise.resolve({ on: !!args.on });
        default:
          return Promise.resolve({ ok: true });
      }
    },

    // The preview's events, raised by hand (a dropped file, say): emit('file-dropped', {...}).
    _listeners: {},
    listen: function (event, callback) {
      var list = this._listeners[event] || (this._listeners[event] = []);
      list.push(callback);
      return function () {
        var at = list.indexOf(callback);
        if (at >= 0) list.splice(at, 1);
      };
    },
    emit: function (event, data) {
      (this._listeners[event] || []).slice().forEach(function (callback) { callback(data); });
    }
  };
  return mock;
})();

var QmBridge = (function () {
  var native = typeof window.__nimbra__ !== 'undefined' && window.__nimbra__ ? window.__nimbra__ : null;
  return {
    invoke: function (cmd, args) {
      if (!native) return MockBridge.invoke(cmd, args);
      try {
        return Promise.resolve(native.invoke(cmd, args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen: function (event, callback) {
      if (native) return native.listen(event, callback);
      return MockBridge.listen(event, callback);
    }
  };
})();
