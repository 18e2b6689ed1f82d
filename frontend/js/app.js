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

  function overlayOpen() {
    return QmUtil.$('library').classList.contains('open') ||
      QmUtil.$('settingsPop').classList.contains('open');
  }

  // Escape closes what is open and nothing else; clicked buttons never keep the keyboard, so
  // Enter or Space cannot click them again behind the learner's back.
  function wireKeyboard() {
    document.addEventListener('keydown', function (e) {
      if (e.key !== 'Escape') return;
      QmUtil.$('settingsPop').classList.remove('open');
      QmUtil.$('library').classList.remove('open');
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

  function start() {
    S.avatar = createAvatar();
    QmTyping.init({ onSlot: QmPractice.onSlot, onGrade: QmPractice.onGrade, isBlocked: overlayOpen });
    wireKeyboard();
    return QmCommands.call('boot')
      .then(function (boot) {
        applyBoot(boot);
        return QmLibrary.build();
      })
      .then(function () {
        QmPractice.updateStats();
        QmPractice.updatePass();
        QmPractice.nextWord();
        QmLibrary.wire();
        QmPractice.wire();
        QmSettings.wire();
      });
  }

  setInterval(QmPractice.tickTimer, 250);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  return { state: S, shortOf: QmLibrary.shortOf };
})();
