// The practice loop: ask for a word, let the typing judge take the keys, send the answer to be
// graded, say the word twice, ask for the next. Also the library, settings and statistics.
var QmApp = (function () {
  var SHORT = {
    cet4: 'CET-4', cet6: 'CET-6', gre: 'GRE', primary: '小学', middle: '初中', high: '高中',
    kaoyan: '考研', toefl: 'TOEFL', ielts: 'IELTS', gmat: 'GMAT', sat: 'SAT'
  };

  var state = {
    avatar: null,
    current: null,
    bookId: 'cet6',
    bookName: 'CET-6',
    accent: 'en-US',
    sound: true,
    alwaysOnTop: false,
    version: '',
    mastered: 0,
    total: 0,
    sessionStart: 0,
    sessionChars: 0,
    wordCount: 0,
    correctCount: 0
  };

  function $(id) { return document.getElementById(id); }
  function round(x) { return Math.floor(x + 0.5); }

  function shortOf(id, name) {
    if (SHORT[id]) return SHORT[id];
    return String(name || id || '').toUpperCase();
  }

  function showTab(label) {
    state.bookName = label;
    $('bookTab').textContent = label || '—';
  }

  function setStatus(text) { $('avatarStatus').textContent = text; }

  function avatarState(name) { if (state.avatar) state.avatar.setState(name); }

  function updateStats() {
    var minutes = state.sessionStart ? (performance.now() - state.sessionStart) / 60000 : 0;
    $('stWpm').textContent = String(minutes > 0.02 ? round(state.sessionChars / 5 / minutes) : 0);
    $('stAcc').textContent = state.wordCount
      ? round(state.correctCount / state.wordCount * 100) + '%' : '100%';
    $('stToday').textContent = String(state.wordCount);
  }

  function updatePass() {
    var p = state.total ? round(state.mastered / state.total * 100) : 0;
    $('passFill').style.width = p + '%';
    $('passText').textContent = '通关 ' + state.mastered + ' / ' + state.total + ' · ' + p + '%';
  }

  function takeCounts(answer) {
    if (!answer) return;
    if (typeof answer.mastered === 'number') state.mastered = answer.mastered;
    if (typeof answer.total === 'number') state.total = answer.total;
  }

  function renderTyping(slots) {
    var word = (state.current && state.current.spelling) || '';
    var n = word.length;
    var done = 0;
    while (done < slots.length && slots[done].state !== 'pending') done++;
    $('typedText').textContent = word.slice(0, done);
    $('pendingText').textContent = word.slice(done);
    var p = n ? round(done / n * 100) : 0;
    $('sliderFill').style.width = p + '%';
    $('sliderKnob').style.left = p + '%';
    $('counterProgress').textContent = done + ' / ' + n;
  }

  function shakeCard() {
    var card = document.querySelector('.type-card');
    card.classList.remove('shake');
    void card.offsetWidth; // a layout pass, so the animation starts again
    card.classList.add('shake');
  }

  function onSlot(slots, word, key) {
    renderTyping(slots);
    if (!key) return;
    if (state.avatar) state.avatar.setViseme(0);
    if (state.sound && window.AudioFx) AudioFx.blip(key.ok ? 660 : 220, key.ok);
    if (!key.ok) shakeCard();
  }

  function nextWord() {
    return QmBridge.invoke('word.next', { mode: 'spelling' }).then(function (word) {
      if (!word || !word.id) {
        $('wordMeaning').textContent = '词库已空';
        return;
      }
      state.current = word;
      if (!state.sessionStart) state.sessionStart = performance.now();
      QmTyping.load(word);
      $('wordText').textContent = word.spelling;
      $('wordMeaning').textContent = word.meaning || '';
      renderTyping(QmTyping.slots);
      avatarState('type');
      setStatus('输入中');
    });
  }

  // Says the current word `times` times, 260 ms apart, then runs `done`.
  function pronounce(times, done) {
    var remaining = times || 1;
    var finish = done || function () {};
    if (!state.current || !window.AudioFx) {
      finish();
      return;
    }
    var word = state.current.spelling;
    setStatus('发音中');
    function once() {
      avatarState('speak');
      AudioFx.speak(word, state.accent, function (timeline) {
        if (timeline && timeline.length && state.avatar) state.avatar.say(timeline);
      }, function () {
        remaining -= 1;
        setTimeout(remaining > 0 ? once : finish, 260);
      });
    }
    once();
  }

  function grade(result) {
    var args = {};
    for (var key in result) args[key] = result[key];
    args.slot = (state.current && state.current.slot) || 0;
    return QmBridge.invoke('word.grade', args).then(function (answer) {
      var completed = !!answer && answer.correct === true;
      var clean = completed && !(result.hints > 0) && !(result.errorCount > 0);
      state.wordCount += 1;
      if (completed) state.sessionChars += String(result.id || '').length;
      if (clean) state.correctCount += 1;
      takeCounts(answer);
      var card = document.querySelector('.type-card');
      card.classList.toggle('done', clean);
      setTimeout(function () { card.classList.remove('done'); }, 600);
      updateStats();
      updatePass();
      avatarState(clean ? 'correct' : 'error');
      pronounce(2, function () {
        avatarState('idle');
        setStatus('待机');
        nextWord();
      });
    });
  }

  function onGrade(action) {
    switch (action.action) {
      case 'replay':
        pronounce(1);
        return;
      case 'hint':
        if (QmTyping.hint() && state.sound && window.AudioFx) AudioFx.blip(520, true);
        return;
      case 'skip': {
        var skipArgs = { slot: 0 };
        if (state.current) skipArgs.id = state.current.spelling;
        return QmBridge.invoke('word.skip', skipArgs).then(function () {
          state.wordCount += 1;
          updateStats();
          return nextWord();
        });
      }
      case 'known': {
        var current = state.current || {};
        return QmBridge.invoke('word.known', { id: current.id, slot: current.slot || 0 })
          .then(function (answer) {
            state.wordCount += 1;
            state.correctCount += 1;
            takeCounts(answer);
            updateStats();
            updatePass();
            avatarState('correct');
            return nextWord();
          });
      }
      case 'grade':
        return grade(action);
    }
  }

  function openLibrary() { $('library').classList.add('open'); }
  function closeLibrary() { $('library').classList.remove('open'); }

  function selectBook(id, name) {
    return QmBridge.invoke('book.switch', { id: id, chapter: 1 }).then(function (answer) {
      if (!answer || answer.ok !== true) return;
      state.bookId = id;
      showTab(shortOf(id, name || answer.name));
      state.total = answer.total || 0;
      state.mastered = answer.mastered || 0;
      updatePass();
      closeLibrary();
      return nextWord();
    });
  }

  function buildLibrary() {
    return QmBridge.invoke('book.list').then(function (books) {
      var grid = $('libGrid');
      grid.textContent = '';
      (books || []).forEach(function (book) {
        var card = document.createElement('div');
        card.className = 'lib-card' + (book.id === state.bookId ? ' active' : '');
        var name = book.name || book.id;
        [['name', name], ['level', book.level || ''], ['total', (book.total || 0) + ' 词']]
          .forEach(function (part) {
            var div = document.createElement('div');
            div.className = part[0];
            div.textContent = part[1];
            card.appendChild(div);
          });
        card.addEventListener('click', function () { selectBook(book.id, name); });
        grid.appendChild(card);
      });
    });
  }

  var resetTimer = null;
  function disarmReset() {
    var button = $('setReset');
    button.textContent = '重置进度…';
    button.classList.remove('armed');
    clearTimeout(resetTimer);
    resetTimer = null;
  }

  function onReset() {
    var button = $('setReset');
    if (!button.classList.contains('armed')) {
      button.textContent = '确认重置？';
      button.classList.add('armed');
      resetTimer = setTimeout(disarmReset, 3000);
      return;
    }
    disarmReset();
    return QmBridge.invoke('progress.reset').then(function (answer) {
      if (!answer || answer.ok !== true) return;
      state.mastered = 0;
      if (typeof answer.total === 'number') state.total = answer.total;
      state.wordCount = 0;
      state.correctCount = 0;
      state.sessionChars = 0;
      state.sessionStart = performance.now();
      updatePass();
      updateStats();
      return nextWord();
    });
  }

  function wireSettings() {
    var pop = $('settingsPop');
    $('settingsBtn').addEventListener('click', function (e) {
      e.stopPropagation();
      pop.classList.toggle('open');
    });
    document.addEventListener('click', function (e) {
      if (!pop.contains(e.target)) pop.classList.remove('open');
    });
    $('setSound').addEventListener('change', function (e) {
      state.sound = e.target.checked;
      QmBridge.invoke('settings.set', { sound: state.sound });
    });
    $('setPin').addEventListener('change', function (e) {
      state.alwaysOnTop = e.target.checked;
      QmBridge.invoke('window.pin', { on: state.alwaysOnTop });
    });
    $('setAccent').addEventListener('change', function (e) {
      state.accent = e.target.value;
      QmBridge.invoke('settings.set', { accent: state.accent });
    });
    $('setReset').addEventListener('click', onReset);
  }

  function applyBoot(boot) {
    if (!boot || typeof boot !== 'object') return;
    if (boot.book) state.bookId = boot.book;
    showTab(shortOf(state.bookId, boot.bookName || boot.book));
    state.total = boot.total || 0;
    state.mastered = boot.mastered || 0;
    if (boot.version) {
      state.version = boot.version;
      $('setVersion').textContent = 'v' + boot.version;
    }
    var s = boot.settings;
    if (s) {
      if (s.accent) state.accent = s.accent;
      state.sound = s.sound !== false;
      state.alwaysOnTop = s.alwaysOnTop === true;
      $('setAccent').value = state.accent;
      $('setSound').checked = state.sound;
      $('setPin').checked = state.alwaysOnTop;
    }
  }

  function tickTimer() {
    var t = QmTyping.startMs ? (performance.now() - QmTyping.startMs) / 1000 : 0;
    var pad = function (v) { return (v < 10 ? '0' : '') + v; };
    $('counterTimer').textContent = pad(Math.floor(t / 60)) + ':' + pad(Math.floor(t % 60));
  }

  function start() {
    state.avatar = window.QmAvatar ? QmAvatar.create($('avatarCanvas')) : null;
    QmTyping.init({ onSlot: onSlot, onGrade: onGrade });
    return QmBridge.invoke('boot')
      .then(function (boot) {
        applyBoot(boot);
        return buildLibrary();
      })
      .then(function () {
        updateStats();
        updatePass();
        nextWord();
        $('backBtn').addEventListener('click', openLibrary);
        $('libClose').addEventListener('click', closeLibrary);
        $('replayBtn').addEventListener('click', function () { onGrade({ action: 'replay' }); });
        $('hintBtn').addEventListener('click', function () { onGrade({ action: 'hint' }); });
        $('nextBtn').addEventListener('click', function () { onGrade({ action: 'skip' }); });
        wireSettings();
      });
  }

  setInterval(tickTimer, 250);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return { state: state, shortOf: shortOf };
})();
