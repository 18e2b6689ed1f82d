// The settings popover: mode, saying new words, sound, pin, the daily goal, accent, the
// version, and resetting progress.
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
      S.typedCount = 0;
      S.correctCount = 0;
      S.typingMs = 0;
      S.sessionChars = 0;
      S.sessionStart = performance.now();
      QmPractice.updatePass();
      QmPractice.updateStats();
      return QmPractice.nextWord();
    });
  }

  // Restoring replaces the learner's progress: a first click arms, a second picks the backup.
  var restoreTimer = null;
  function onRestore() {
    var button = $('setRestore');
    if (!button.classList.contains('armed')) {
      button.textContent = '确认恢复？';
      button.classList.add('armed');
      restoreTimer = setTimeout(function () {
        button.textContent = '恢复进度…';
        button.classList.remove('armed');
      }, 3000);
      return;
    }
    clearTimeout(restoreTimer);
    button.textContent = '恢复进度…';
    button.classList.remove('armed');
    return QmFiles.choose('restore');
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
    if (typeof s.dailyGoal === 'number' && s.dailyGoal >= 1 && s.dailyGoal <= 1000) {
      S.goal = s.dailyGoal;
    }
    $('setGoal').value = String(S.goal);
    QmStats.updateGoal();
  }

  // A goal that is no whole number from 1 to 1000 is refused here, and the field shows the
  // goal in force again.
  function onGoal(e) {
    var text = String(e.target.value).trim();
    var goal = Number(text);
    if (!/^[0-9]+$/.test(text) || goal < 1 || goal > 1000) {
      QmNotice.error('每日目标请填写 1 到 1000 之间的整数');
      e.target.value = String(S.goal);
      return;
    }
    return QmCommands.call('settings.set', { dailyGoal: goal }).then(function (answer) {
      if (answer && typeof answer.dailyGoal === 'number') S.goal = answer.dailyGoal;
      e.target.value = String(S.goal);
      QmStats.updateGoal();
    });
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
    $('setGoal').addEventListener('change', onGoal);
    $('setExport').addEventListener('click', function () { QmFiles.choose('exportProgress'); });
    $('setExportErrors').addEventListener('click', function () { QmFiles.choose('exportErrors'); });
    $('setRestore').addEventListener('click', onRestore);
    $('setReset').addEventListener('click', onReset);
  }

  return { apply: apply, showVersion: showVersion, wire: wire };
})();
