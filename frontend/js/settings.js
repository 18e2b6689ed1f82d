// The settings popover: mode, saying new words, sound, pin, the daily goal and new words, the voice, the
// version, backups, and resetting progress. The native side keeps every setting within its
// rules; the controls show what it answers.
import { $ } from './dom.js';
import { state, takeSettings, takeCounts, takeToday, resetSession } from './state.js';
import { call } from './commands.js';
import { showPass } from './book.js';
import { nextWord, showMode, updateStats } from './practice.js';
import { showTodayGoal } from './stats.js';
import { withdraw as withdrawUndo } from './undo.js';

// A button that asks once more: the first click arms it for three seconds, the second acts.
function armed(id, idle, asking, act) {
  const button = $(id);
  let timer = null;
  function disarm() {
    button.textContent = idle;
    button.classList.remove('armed');
    clearTimeout(timer);
    timer = null;
  }
  button.addEventListener('click', function () {
    if (!button.classList.contains('armed')) {
      button.textContent = asking;
      button.classList.add('armed');
      timer = setTimeout(disarm, 3000);
      return;
    }
    disarm();
    return act();
  });
}

function reset() {
  return call('progress.reset').then(function (answer) {
    if (!answer || answer.ok !== true) return;
    withdrawUndo();
    resetSession();
    takeCounts(answer);
    takeToday(answer.today);
    showPass();
    updateStats();
    return nextWord();
  });
}

// Settings as the native side holds them, shown in the controls.
export function apply(s) {
  if (!s) return;
  takeSettings(s);
  showMode();
  $('setMode').value = state.mode;
  $('setSpeakNew').value = state.speakNew;
  $('setBackground').value = state.background;
  document.documentElement.classList.toggle('plain-bg', state.background === 'plain');
  $('setVoice').value = state.voice;
  $('setRate').value = String(state.speechRate);
  $('setSound').checked = state.sound;
  $('setPin').checked = state.alwaysOnTop;
  $('setGoal').value = String(state.goal);
  $('setNewPerDay').value = String(state.newPerDay);
  $('setNewOrder').value = state.newOrder;
  $('setChapterSize').value = String(state.chapterSize);
  $('setScheduler').value = state.scheduler;
  $('setRetention').value = String(Math.round(state.retention * 100));
  $('setMaxInterval').value = String(state.maxInterval);
  showTodayGoal();
}

// Sends one change; whatever the answer, the controls show the settings then in force.
export function change(args) {
  return call('settings.set', args).then(function (answer) {
    if (answer) apply(answer);
    else apply(Object.assign({}, state, { dailyGoal: state.goal }));
  });
}

// A count as typed (the goal, a percentage, days): a whole number goes as a number, anything else
// as the text, and the native side says what is wrong with it.
function countOf(text) {
  const trimmed = String(text).trim();
  return /^[0-9]+$/.test(trimmed) ? Number(trimmed) : trimmed;
}

export function showVersion(version) {
  if (version) $('setVersion').textContent = 'v' + version;
}

export function wire() {
  const pop = $('settingsPop');
  $('settingsBtn').addEventListener('click', function (e) {
    e.stopPropagation();
    pop.classList.toggle('open');
  });
  document.addEventListener('click', function (e) {
    if (!pop.contains(e.target)) pop.classList.remove('open');
  });
  $('setSound').addEventListener('change', function (e) { change({ sound: e.target.checked }); });
  $('setPin').addEventListener('change', function (e) {
    call('window.pin', { on: e.target.checked }).then(function (answer) {
      apply({ alwaysOnTop: answer ? answer.on === true : state.alwaysOnTop });
    });
  });
  $('setVoice').addEventListener('change', function (e) { change({ voice: e.target.value }); });
  $('setRate').addEventListener('change', function (e) { change({ speechRate: Number(e.target.value) }); });
  $('setMode').addEventListener('change', function (e) { change({ mode: e.target.value }); });
  $('setBackground').addEventListener('change', function (e) { change({ background: e.target.value }); });
  $('setSpeakNew').addEventListener('change', function (e) { change({ speakNew: e.target.value }); });
  $('setGoal').addEventListener('change', function (e) { change({ dailyGoal: countOf(e.target.value) }); });
  $('setNewPerDay').addEventListener('change', function (e) { change({ newPerDay: countOf(e.target.value) }); });
  $('setNewOrder').addEventListener('change', function (e) { change({ newOrder: e.target.value }); });
  $('setChapterSize').addEventListener('change', function (e) { change({ chapterSize: countOf(e.target.value) }); });
  $('setScheduler').addEventListener('change', function (e) { change({ scheduler: e.target.value }); });
  $('setRetention').addEventListener('change', function (e) {
    const n = countOf(e.target.value);
    change({ retention: typeof n === 'number' ? n / 100 : n });
  });
  $('setMaxInterval').addEventListener('change', function (e) {
    change({ maxInterval: countOf(e.target.value) });
  });
  // The path chosen comes back as an event, which files.js acts on.
  const choose = (purpose) => call('file.choose', { purpose: purpose });
  $('setExport').addEventListener('click', function () { choose('exportProgress'); });
  $('setExportErrors').addEventListener('click', function () { choose('exportErrors'); });
  $('setExportList').addEventListener('click', function () { choose('exportList'); });
  armed('setRestore', '恢复进度…', '确认恢复？', function () { return choose('restore'); });
  armed('setReset', '重置进度…', '确认重置？', reset);
}

export function isOpen() { return $('settingsPop').classList.contains('open'); }
export function close() { $('settingsPop').classList.remove('open'); }
