// The settings popover: mode, saying new words, sound, pin, accent, the version, and
// resetting progress.
var QmSettings = (function () {
  var S = QmState;
  var $ = QmUtil.$;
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
    return QmCommands.call('progress.reset').then(function (answer) {
      if (!answer || answer.ok !== true) return;
      S.mastered = 0;
      if (typeof answer.total === 'number') S.total = answer.total;
      S.wordCount = 0;
      S.correctCount = 0;
      S.sessionChars = 0;
      S.sessionStart = performance.now();
      QmPractice.updatePass();
      QmPractice.updateStats();
      return QmPractice.nextWord();
    });
  }

  // The settings "boot" reports, shown in the controls.
  function apply(s) {
    if (!s) return;
    if (s.accent) S.accent = s.accent;
    if (s.speakNew) S.speakNew = s.speakNew;
    QmPractice.setMode(s.mode);
    $('setMode').value = S.mode;
    $('setSpeakNew').value = S.speakNew;
    S.sound = s.sound !== false;
    S.alwaysOnTop = s.alwaysOnTop === true;
    $('setAccent').value = S.accent;
    $('setSound').checked = S.sound;
    $('setPin').checked = S.alwaysOnTop;
  }

  function showVersion(version) {
    if (!version) return;
    S.version = version;
    $('setVersion').textContent = 'v' + version;
  }

  function wire() {
    var pop = $('settingsPop');
    $('settingsBtn').addEventListener('click', function (e) {
      e.stopPropagation();
      pop.classList.toggle('open');
    });
    document.addEventListener('click', function (e) {
      if (!pop.contains(e.target)) pop.classList.remove('open');
    });
    $('setSound').addEventListener('change', function (e) {
      S.sound = e.target.checked;
      QmCommands.call('settings.set', { sound: S.sound });
    });
    $('setPin').addEventListener('change', function (e) {
      S.alwaysOnTop = e.target.checked;
      QmCommands.call('window.pin', { on: S.alwaysOnTop });
    });
    $('setAccent').addEventListener('change', function (e) {
      S.accent = e.target.value;
      QmCommands.call('settings.set', { accent: S.accent });
    });
    $('setMode').addEventListener('change', function (e) {
      QmPractice.setMode(e.target.value);
      QmCommands.call('settings.set', { mode: S.mode });
    });
    $('setSpeakNew').addEventListener('change', function (e) {
      S.speakNew = e.target.value;
      QmCommands.call('settings.set', { speakNew: S.speakNew });
    });
    $('setReset').addEventListener('click', onReset);
  }

  return { apply: apply, showVersion: showVersion, wire: wire };
})();
