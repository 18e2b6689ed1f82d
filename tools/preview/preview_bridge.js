// The preview back-end: stands in for the native side when the page runs in a plain browser
// from serve.js. It reads the committed word lists and keeps nothing: no progress, no history,
// no files. Its calls and answers are checked against the native side's declarations (as the
// build wrote them), so a stand-in answer cannot drift from the real one unnoticed.
// window.__preview.emit(event, data) raises an event as the native side would (a dropped file,
// a chosen path).
// A module before the page's own: those run after it, in the order they stand.
import { argsProblem, answerProblem } from '../../frontend/js/contract.js';

(function () {
  if (window.__nimbra__) return;

  var listeners = {};
  var state = { book: 'cet6', settings: null };
  var lists = {};
  var bookList = null;
  var declared = null;

  function getJson(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + '：' + response.status);
      return response.json();
    });
  }

  // The declarations; the settings start at their defaults.
  function contractNow() {
    if (!declared) {
      declared = getJson('/preview/contract.json').then(function (contract) {
        if (!state.settings) {
          state.settings = {};
          contract.settings.forEach(function (s) { state.settings[s.key] = s['default']; });
        }
        return contract;
      });
    }
    return declared;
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
    return { id: book.id, name: book.name, total: book.total, mastered: 0 };
  }

  // Sync is off in the preview: nothing is kept to sync.
  function syncStatus() {
    return { on: false, kind: '', address: '', account: '', folder: '', name: '这台电脑',
      running: false, needsPassword: false, passwordKept: '', secretStore: false,
      last: { at: 0, ok: false, error: '', received: 0, sent: 0, from: [], newer: [] },
      changed: false, settings: Object.assign({ accent: 'en-US', lastBook: state.book }, state.settings),
      mastered: 0, total: 0, due: 0 };
  }

  var COMMANDS = {
    boot: function () {
      return Promise.all([bookOf(state.book), contractNow()]).then(function (both) {
        var book = both[0];
        return { book: book.id, bookName: book.name, total: book.total, mastered: 0, due: 0,
          version: 'preview', today: 0, firstStart: false, settings: state.settings,
          history: { available: false, error: '预览不记录学习' }, contract: both[1] };
      });
    },
    'boot.shown': function () { return {}; },
    'book.list': function () {
      return booksNow().then(function (books) {
        return books.map(function (b) {
          return { id: b.id, name: b.name, level: '', total: b.total, learning: 0, young: 0, mastered: 0,
            path: 'words/' + b.id + '.txt', own: false };
        });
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
        return Object.assign({ slot: 0, show: show, mode: state.settings.mode, example: '' },
          list[Math.floor(Math.random() * list.length)]);
      });
    },
    'word.grade': function (args) {
      var correct = args.typed === args.id;
      return { correct: correct, clean: correct && !(args.errorCount > 0) && !(args.hints > 0),
        mastered: 0, total: 0, due: 0 };
    },
    'word.known': function () { return { mastered: 0, total: 0, due: 0 }; },
    'word.skip': function () { return { mastered: 0, total: 0, due: 0 }; },
    'word.moreNew': function () { return { allowed: state.settings.newPerDay }; },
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
      return Object.assign({ accent: 'en-US', lastBook: state.book }, state.settings);
    },
    'window.pin': function (args) {
      state.settings.alwaysOnTop = args.on === true;
      return { on: state.settings.alwaysOnTop };
    },
    speak: function () { return { visemes: [] }; },
    'stats.history': function () {
      return { available: false, historyError: '预览不记录学习', goal: state.settings.dailyGoal, date: '',
        today: { answers: 0, words: 0, newWords: 0, minutes: 0, accuracy: 0 }, streak: 0,
        days: new Array(84).fill(0), wrongWords: [] };
    },
    'recordings.status': function () { return { voices: [], files: 0, bytes: 0 }; },
    'sync.status': function () { return syncStatus(); },
    'sync.configure': function () { throw new Error('预览不能同步：请在程序里设置'); },
    'sync.now': function () { return { started: false }; },
    'sync.off': function () { return syncStatus(); },
    'stats.schedule': function () {
      return booksNow().then(function (books) {
        return { due: new Array(14).fill(0), books: books.map(function (b) {
          return { id: b.id, name: b.name, mastered: 0, total: b.total };
        }) };
      });
    }
  };

  // A call the program would refuse, or an answer unlike the program's, is a fault of the
  // preview or the page: said loudly, on the console and as the command's failure.
  function checked(cmd, what, problem) {
    if (!problem) return;
    var text = cmd + '：' + what + '与程序的声明不符：' + problem;
    console.error('[preview] ' + text);
    throw Object.assign(new Error(text), { kind: 'internal' });
  }

  // `act`'s answer to a call, both checked against the declarations; `act` may refuse.
  function standIn(cmd, args, act) {
    return contractNow().then(function (contract) {
      checked(cmd, '参数', argsProblem(contract, cmd, args));
      return Promise.resolve(act()).then(function (result) {
        checked(cmd, '回答', answerProblem(contract, cmd, result));
        return result;
      });
    });
  }

  window.__nimbra__ = {
    invoke: function (cmd, args) {
      var act = COMMANDS[cmd];
      if (!act) return Promise.reject(new Error(cmd + '：预览里没有这个功能'));
      return standIn(cmd, args, function () { return act(args || {}); });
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
    },
    // For a test's scripted answers: checked as the preview's own are.
    standIn: standIn
  };
})();
