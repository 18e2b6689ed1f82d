// The practice view: asks for a word, lets the typing judge take the keys, sends the answer to
// be graded, says the word twice and asks for the next. Owns the cards, pills and statistics.
var QmPractice = (function () {
  var S = QmState;
  var $ = QmUtil.$;
  var round = QmUtil.round;

  function setStatus(text) { $('avatarStatus').textContent = text; }

  function avatarState(name) { if (S.avatar) S.avatar.setState(name); }

  function updateStats() {
    var minutes = S.typingMs / 60000;
    $('stWpm').textContent = String(minutes > 0.02 ? round(S.sessionChars / 5 / minutes) : 0);
    $('stAcc').textContent = S.typedCount
      ? round(S.correctCount / S.typedCount * 100) + '%' : '100%';
    $('stToday').textContent = String(S.wordCount);
    QmStats.updateGoal();
  }

  function updatePass() {
    var p = S.total ? round(S.mastered / S.total * 100) : 0;
    $('passFill').style.width = p + '%';
    $('passText').textContent = '通关 ' + S.mastered + ' / ' + S.total + ' · ' + p + '%';
  }

  function takeCounts(answer) {
    if (!answer) return;
    if (typeof answer.mastered === 'number') S.mastered = answer.mastered;
    if (typeof answer.total === 'number') S.total = answer.total;
  }

  // One blank per letter still to type; spaces and hyphens are shown as they are.
  function blanks(text) {
    return text.replace(/[^ \-]/g, '_');
  }

  function renderTyping(slots) {
    var word = (S.current && S.current.spelling) || '';
    var n = word.length;
    var done = 0;
    while (done < slots.length && slots[done].state !== 'pending') done++;
    $('typedText').textContent = word.slice(0, done);
    $('pendingText').textContent = S.mode === 'dictation' ? blanks(word.slice(done)) : word.slice(done);
    $('pendingText').classList.toggle('blanks', S.mode === 'dictation');
    var p = n ? round(done / n * 100) : 0;
    $('sliderFill').style.width = p + '%';
    $('sliderKnob').style.left = p + '%';
    $('counterProgress').textContent = done + ' / ' + n;
    $('counterErrors').textContent = '错键 ' + QmTyping.errorCount;
  }

  // A long word shrinks until it fits its card; it is never broken inside.
  function fitWord(el) {
    el.style.fontSize = '';
    var size = parseFloat(getComputedStyle(el).fontSize) || 46;
    while (el.scrollWidth > el.clientWidth && size > 14) {
      size -= 2;
      el.style.fontSize = size + 'px';
    }
  }

  // The word on its card and the typing line hold the whole spelling at any window size.
  function fitWords() {
    fitWord($('wordText'));
    fitWord(document.querySelector('.typed-line'));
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
    if (S.avatar) S.avatar.setViseme(0);
    if (S.sound && window.AudioFx) AudioFx.blip(key.ok ? 660 : 220, key.ok);
    if (!key.ok) shakeCard();
  }

  function askNextWord() {
    return QmCommands.call('word.next', { mode: 'spelling' });
  }

  // `asked`: the word already asked for (start-up asks with "boot"), else asked here.
  function nextWord(asked) {
    S.turn += 1;
    S.phase = 'loading';
    if (window.AudioFx && AudioFx.stop) AudioFx.stop();
    return (asked || askNextWord()).then(function (word) {
      if (!word || !word.id) {
        $('wordMeaning').textContent = S.bookId === '错词本'
          ? '错词本还是空的：打错、用过提示或跳过的词会出现在这里。'
          : '词库已空';
        S.phase = 'typing'; // the arrows still move on
        return;
      }
      S.current = word;
      QmTyping.revealAfter = S.mode === 'dictation' ? 3 : 0;
      QmTyping.load(word);
      showWord(word, false);
      renderTyping(QmTyping.slots);
      fitWords();
      S.phase = 'typing';
      avatarState('type');
      setStatus('输入中');
      if (speaksNewWords()) pronounce(1, backToTyping);
    });
  }

  function speaksNewWords() {
    if (S.speakNew === 'on') return true;
    if (S.speakNew === 'off') return false;
    return S.mode === 'dictation';
  }

  function backToTyping() {
    if (S.phase !== 'typing') return;
    avatarState('type');
    setStatus('输入中');
  }

  // The card: the spelling (in dictation blanks until the word is done, then every letter with
  // the missed ones marked), the phonetics, the senses.
  function showWord(word, revealed) {
    var el = $('wordText');
    el.textContent = '';
    el.classList.toggle('blanks', S.mode === 'dictation' && !revealed);
    if (S.mode !== 'dictation') {
      el.textContent = word.spelling;
    } else if (!revealed) {
      el.textContent = blanks(word.spelling);
    } else {
      QmTyping.slots.forEach(function (slot) {
        var span = document.createElement('span');
        span.textContent = slot.ch;
        if (slot.missed) span.className = 'missed';
        el.appendChild(span);
      });
    }
    $('wordPhonetic').textContent = word.phonetic || '';
    QmSenses.render($('wordMeaning'), word);
    fitMeaning();
  }

  // A long meaning keeps to its place on the card; 更多 shows the rest in place.
  function fitMeaning() {
    var el = $('wordMeaning');
    el.classList.remove('expanded');
    $('meaningMore').classList.toggle('hidden', el.scrollHeight <= el.clientHeight + 1);
  }

  // Says the current word `times` times, 260 ms apart, then runs `done` — unless another word
  // has been shown meanwhile.
  function pronounce(times, done) {
    var remaining = times || 1;
    var turn = S.turn;
    var finish = function () {
      if (turn === S.turn && done) done();
    };
    if (!S.current || !window.AudioFx) {
      finish();
      return;
    }
    var word = S.current.spelling;
    setStatus('发音中');
    function once() {
      if (turn !== S.turn) return;
      avatarState('speak');
      AudioFx.speak(word, S.accent, function (timeline) {
        if (timeline && timeline.length && S.avatar) S.avatar.say(timeline);
      }, function () {
        remaining -= 1;
        setTimeout(remaining > 0 ? once : finish, 260);
      });
    }
    once();
  }

  function hideFirstStartHint() {
    S.firstStart = false;
    $('firstHint').classList.add('hidden');
  }

  function grade(result) {
    var args = {};
    for (var key in result) args[key] = result[key];
    args.slot = (S.current && S.current.slot) || 0;
    S.phase = 'reviewing';
    var typingMs = QmTyping.typingMs();
    return QmCommands.call('word.grade', args).then(function (answer) {
      var completed = !!answer && answer.correct === true;
      var clean = !!answer && answer.clean === true;
      S.wordCount += 1;
      S.typedCount += 1;
      S.typingMs += typingMs;
      if (completed) S.sessionChars += String(result.id || '').length;
      if (clean) S.correctCount += 1;
      takeCounts(answer);
      hideFirstStartHint();
      if (S.mode === 'dictation' && S.current) {
        showWord(S.current, true);
        $('pendingText').textContent = '';
        $('typedText').textContent = S.current.spelling;
        fitWords();
      }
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
        if (S.phase !== 'typing') return;
        pronounce(1, backToTyping);
        return;
      case 'hint':
        if (QmTyping.hint() && S.sound && window.AudioFx) AudioFx.blip(520, true);
        return;
      case 'skip': {
        // During the word's repetition the answer is in: move on at once, grade nothing again.
        if (S.phase === 'reviewing') return nextWord();
        if (S.phase !== 'typing') return;
        S.phase = 'loading';
        var skipArgs = { slot: 0 };
        if (S.current) skipArgs.id = S.current.spelling;
        return QmCommands.call('word.skip', skipArgs).then(function () {
          S.wordCount += 1;
          updateStats();
          return nextWord();
        });
      }
      case 'known': {
        if (S.phase !== 'typing') return;
        S.phase = 'loading';
        var current = S.current || {};
        return QmCommands.call('word.known', { id: current.id, slot: current.slot || 0 })
          .then(function (answer) {
            S.wordCount += 1;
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

  function tickTimer() {
    var from = QmTyping.firstKeyMs;
    var to = QmTyping.active ? performance.now() : QmTyping.lastKeyMs;
    var t = from ? Math.max(0, to - from) / 1000 : 0;
    var pad = function (v) { return (v < 10 ? '0' : '') + v; };
    var text = pad(Math.floor(t / 60)) + ':' + pad(Math.floor(t % 60));
    // Written only when it changes: an unchanged page costs no style or paint work.
    if ($('counterTimer').textContent !== text) $('counterTimer').textContent = text;
  }

  // The clock changes its row every second of a word. Held at the height it was laid out
  // with and contained, the row is laid out alone at each tick instead of the whole page: in
  // software rendering that was half of what a second spent thinking over a word cost.
  function holdClockRow() {
    var row = document.querySelector('.counters');
    var height = row.getBoundingClientRect().height;
    if (!height) return; // not laid out yet: it keeps sizing itself
    row.style.height = height + 'px';
    row.classList.add('held');
  }

  function wire() {
    $('replayBtn').addEventListener('click', function () { onGrade({ action: 'replay' }); });
    $('hintBtn').addEventListener('click', function () { onGrade({ action: 'hint' }); });
    $('knownBtn').addEventListener('click', function () {
      if (S.phase !== 'typing') return;
      QmTyping.active = false;
      onGrade({ action: 'known' });
    });
    $('nextBtn').addEventListener('click', function () {
      if (S.phase === 'typing') QmTyping.active = false;
      onGrade({ action: 'skip' });
    });
    if (S.firstStart) $('firstHint').classList.remove('hidden');
    window.addEventListener('resize', fitWords);
    $('meaningMore').addEventListener('click', function () {
      $('wordMeaning').classList.toggle('expanded');
    });
  }

  // A new mode applies to the word on screen at once.
  function setMode(mode) {
    S.mode = mode === 'dictation' ? 'dictation' : 'spelling';
    QmTyping.revealAfter = S.mode === 'dictation' ? 3 : 0;
    if (S.current && S.phase === 'typing') {
      showWord(S.current, false);
      renderTyping(QmTyping.slots);
      fitWords();
    }
  }

  return {
    setMode: setMode,
    onSlot: onSlot,
    onGrade: onGrade,
    nextWord: nextWord,
    askNextWord: askNextWord,
    updateStats: updateStats,
    updatePass: updatePass,
    tickTimer: tickTimer,
    holdClockRow: holdClockRow,
    wire: wire
  };
})();
