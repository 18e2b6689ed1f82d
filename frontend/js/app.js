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
    QmSettings.showVersion(boot.version);
    QmSettings.apply(boot.settings);
  }

  function start() {
    S.avatar = window.QmAvatar ? QmAvatar.create(QmUtil.$('avatarCanvas')) : null;
    QmTyping.init({ onSlot: QmPractice.onSlot, onGrade: QmPractice.onGrade });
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
