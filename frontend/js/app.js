// Start-up: the avatar, the typing judge, "boot", the library, the first word; then each part
// wires its own controls.
var QmApp = (function () {
  var S = QmState;

  function applyBoot(boot) {
    if (!boot || typeof boot !== 'object') return;
    if (boot.book) S.bookId = boot.book;
    QmLibrary.showTab(QmLibrary.shortOf(S.bookId, boot.bookName || boot.book));
    S.total = boot.total || 0;
    S.mastered = boot.mastered || 0;
    S.firstStart = boot.firstStart === true;
    // Today's answers so far, from the study history: 今日词 survives a restart.
    if (typeof boot.today === 'number') S.wordCount = boot.today;
    if (boot.history && boot.history.available === false) {
      QmNotice.error('学习记录暂不可用，练习和进度照常保存（' + (boot.history.error || '') + '）');
    }
    QmSettings.showVersion(boot.version);
    QmSettings.apply(boot.settings);
  }

  // Without WebGL (a blocked GPU, a remote display) the page runs without its avatar.
  function createAvatar() {
    if (!window.QmAvatar) return null;
    try {
      return QmAvatar.create(QmUtil.$('avatarCanvas'));
    } catch (e) {
      QmUtil.$('avatarCanvas').classList.add('hidden');
      return null;
    }
  }

  // three.js (600 KB) and a WebGL context cost most of a start-up in software rendering: they
  // come after the first word is on screen, and the learner can type meanwhile.
  function loadAvatar() {
    var script = document.createElement('script');
    script.src = 'vendor/three.min.js';
    script.onload = function () { S.avatar = createAvatar(); };
    script.onerror = function () { S.avatar = null; }; // the page works on without a tutor
    document.body.appendChild(script);
  }

  // After 10 s without a key or a click the caret stops blinking and stays lit, as the
  // desktop's own text fields do: a blinking caret repaints the blurred frame behind it, which
  // costs a core in software rendering while the learner only thinks.
  function restWhenIdle() {
    var REST_MS = 10000;
    var timer = null;
    function active() {
      document.body.classList.remove('resting');
      clearTimeout(timer);
      timer = setTimeout(function () { document.body.classList.add('resting'); }, REST_MS);
    }
    document.addEventListener('keydown', active, true);
    document.addEventListener('pointerdown', active, true);
    active();
  }

  function overlayOpen() {
    return QmUtil.$('library').classList.contains('open') ||
      QmUtil.$('settingsPop').classList.contains('open') || QmStats.isOpen() || QmFiles.isOpen();
  }

  // Escape closes what is open and nothing else; clicked buttons never keep the keyboard, so
  // Enter or Space cannot click them again behind the learner's back.
  function wireKeyboard() {
    document.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape') return;
      QmUtil.$('settingsPop').classList.remove('open');
      QmUtil.$('library').classList.remove('open');
      QmStats.close();
      if (QmFiles.isOpen()) QmFiles.cancel();
    });
    document.addEventListener('mousedown', function (e) {
      var button = e.target.closest && e.target.closest('button');
      if (button) e.preventDefault();
    });
    document.addEventListener('click', function (e) {
      var button = e.target.closest && e.target.closest('button');
      if (button) button.blur();
    });
  }

  var SLOW_START_MS = 500;

  function showFrame() {
    document.documentElement.classList.remove('booting');
  }

  function start() {
    QmTyping.init({ onSlot: QmPractice.onSlot, onGrade: QmPractice.onGrade, isBlocked: overlayOpen });
    wireKeyboard();
    restWhenIdle();
    // Both asked at once: the first word comes one round trip sooner, and the answers come in
    // the order asked.
    var booted = QmCommands.call('boot');
    var firstWord = QmPractice.askNextWord();
    // The frame appears with the answers; a start slow to answer (or failing) shows it with its
    // placeholders meanwhile.
    setTimeout(showFrame, SLOW_START_MS);
    // Laid out now, while the answers are on their way; they would otherwise wait behind it.
    document.body.getBoundingClientRect();
    return booted
      .then(function (boot) {
        showFrame();
        applyBoot(boot);
        QmPractice.updateStats();
        QmPractice.updatePass();
        return QmPractice.nextWord(firstWord);
      })
      .then(function () {
        // The next frame paints the first word; a task after it runs once it is painted.
        requestAnimationFrame(function () {
          setTimeout(function () {
            QmCommands.call('boot.shown');
            QmPractice.holdClockRow();
            loadAvatar();
            // Ready before the first key, which would otherwise wait for it.
            if (S.sound && window.AudioFx) setTimeout(function () { AudioFx.context(); }, 1000);
          }, 0);
        });
        QmLibrary.build();
        QmLibrary.wire();
        QmPractice.wire();
        QmSettings.wire();
        QmStats.wire();
        QmFiles.wire();
      });
  }

  // The clock ticks only while the page can be seen: a minimised or hidden window wakes
  // nothing, and the clock reads the time again when it is shown.
  var ticking = null;
  function tickWhileVisible() {
    if (document.hidden) {
      if (ticking !== null) clearInterval(ticking);
      ticking = null;
    } else if (ticking === null) {
      ticking = setInterval(QmPractice.tickTimer, 250);
      QmPractice.tickTimer();
    }
  }
  document.addEventListener('visibilitychange', tickWhileVisible);
  tickWhileVisible();
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return { state: S, shortOf: QmLibrary.shortOf };
})();
