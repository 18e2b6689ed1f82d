// The preview back-end: stands in for the native side when the page runs in a plain browser
// from serve.js. It reads the committed word lists and keeps nothing: no progress, no history,
// no files. window.__preview.emit(event, data) raises an event as the native side would (a
// dropped file, a chosen path).
(function () {
  if (window.__nimbra__) return;

  var listeners = {};
  var state = {
    book: 'cet6',
    settings: { mode: 'spelling', voice: 'rms', speechRate: 1, speakNew: 'auto', sound: true, alwaysOnTop: false,
      dailyGoal: 30, newPerDay: 20, newOrder: 'frequency', chapterSize: 50, scheduler: 'fsrs', retention: 0.9, maxInterval: 36500 }
  };
  var lists = {};
  var bookList = null;

  function getJson(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + '：' + response.status);
      return response.json();
    });
  }

  function booksNow() {
    if (!bookList) bookList = getJson('/preview/books.json');
    return bookList;
  }

  function words(id) {
    if (!lists[id]) lists[id] = getJson('/preview/words/' + encodeURIComponent(id) + '.json');
    return lists[id];
  }

  function bookOf(id) {
    return booksNow().then(function (books) {
      var book = books.find(function (b) { return b.id === id; });
      if (!book) throw new Error('没有这个词库：' + id);
      return book;
    });
  }

  function answer(book) {
    return { ok: true, id: book.id, book: book.id, name: book.name, bookName: book.name,
      total: book.total, mastered: 0 };
  }

  var COMMANDS = {
    boot: function () {
      return bookOf(state.book).then(function (book) {
        return Object.assign(answer(book), { version: 'preview', today: 0, firstStart: false,
          settings: state.settings, history: { available: false, error: '预览不记录学习' } });
      });
    },
    'boot.shown': function () { return { ok: true }; },
    'book.list': function () {
      return booksNow().then(function (books) {
        return books.map(function (b) { return { id: b.id, name: b.name, total: b.total, learning: 0, young: 0, mastered: 0 }; });
      });
    },
    'book.switch': function (args) {
      return bookOf(args.id).then(function (book) {
        state.book = book.id;
        return answer(book);
      });
    },
    'word.next': function () {
      return words(state.book).then(function (list) {
        if (!list.length) return { id: '' };
        // Nothing is kept, so every word is new: shown to be copied, except by ear.
        var show = state.settings.mode === 'dictation' ? 'recall' : 'copy';
        return Object.assign({ slot: 0, show: show }, list[Math.floor(Math.random() * list.length)]);
      });
    },
    'word.grade': function (args) {
      var correct = args.typed === args.id;
      return { correct: correct, clean: correct && !(args.errorCount > 0) && !(args.hints > 0) };
    },
    'word.known': function () { return { ok: true }; },
    'word.skip': function () { return { ok: true }; },
    'word.moreNew': function () { return { ok: true, allowed: state.settings.newPerDay }; },
    'word.undo': function () { throw new Error('预览不记录回答，没有可以撤销的'); },
    'stats.memory': function () {
      return { available: false, working: false, scheduler: state.settings.scheduler, needed: 400 };
    },
    'memory.fit': function () { throw new Error('预览不记录学习，无法调整'); },
    'errors.list': function () {
      return { available: false, historyError: '预览不记录学习', total: 0, words: [] };
    },
    'settings.set': function (args) {
      Object.assign(state.settings, args);
      return state.settings;
    },
    'window.pin': function (args) {
      state.settings.alwaysOnTop = args.on === true;
      return { on: state.settings.alwaysOnTop };
    },
    speak: function () { return { ok: true, visemes: [] }; },
    'stats.history': function () {
      return { available: false, historyError: '预览不记录学习', goal: state.settings.dailyGoal,
        today: { answers: 0, words: 0, newWords: 0, minutes: 0, accuracy: 0 }, streak: 0,
        days: new Array(84).fill(0), wrongWords: [] };
    },
    'stats.schedule': function () {
      return booksNow().then(function (books) {
        return { due: new Array(14).fill(0), books: books.map(function (b) {
          return { id: b.id, name: b.name, mastered: 0, total: b.total };
        }) };
      });
    }
  };

  window.__nimbra__ = {
    invoke: function (cmd, args) {
      var act = COMMANDS[cmd];
      if (!act) return Promise.reject(new Error(cmd + '：预览里没有这个功能'));
      return Promise.resolve().then(function () { return act(args || {}); });
    },
    listen: function (event, callback) {
      var list = listeners[event] || (listeners[event] = []);
      list.push(callback);
      return function () {
        var at = list.indexOf(callback);
        if (at >= 0) list.splice(at, 1);
      };
    }
  };

  window.__preview = {
    emit: function (event, data) {
      (listeners[event] || []).slice().forEach(function (callback) { callback(data); });
    }
  };
})();
