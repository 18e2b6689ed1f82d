// The settings popover: a control for each setting the native side declares, the version,
// backups, and resetting progress. The native side keeps every setting within its rules; the
// controls show what it answers.
import { $ } from './dom.js';
import { state, takeSettings, takeCounts, takeToday, resetSession } from './state.js';
import { settings as declaredSettings } from './contract.js';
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
    if (!answer) return;
    withdrawUndo();
    resetSession();
    takeCounts(answer);
    takeToday(answer.today);
    showPass();
    updateStats();
    return nextWord();
  });
}

// Each declared setting has one control, [data-setting=<key>]: a checkbox for a yes or no, a
// select or a number field for the rest. A number field shows its value times data-scale (the
// retention as a percentage) and takes its range from the declaration.
function controlOf(key) {
  return document.querySelector('[data-setting="' + key + '"]');
}

// Whether the page has a control for a setting, and the values a select offers: the contract
// refuses a declaration the page cannot show.
export function controlFor(key) {
  const control = controlOf(key);
  if (!control) return { found: false };
  return { found: true, values: control.tagName === 'SELECT' ? Array.from(control.options, (o) => o.value) : null };
}

function scaleOf(control) {
  return Number(control.dataset.scale || 1);
}

// The number fields' ranges, from the declarations.
function prepare() {
  for (const rule of declaredSettings()) {
    const control = controlOf(rule.key);
    if (control.type !== 'number' || typeof rule.low !== 'number') continue;
    const scale = scaleOf(control);
    control.min = String(Math.round(rule.low * scale));
    control.max = String(Math.round(rule.high * scale));
    const row = control.closest('.row');
    if (row) {
      const range = '（' + control.min + ' 到 ' + control.max + (control.dataset.unit || '') + '）';
      row.title = (row.dataset.title || (row.dataset.title = row.title)) + range;
    }
  }
}

function show(control, value) {
  if (control.type === 'checkbox') control.checked = value === true;
  else if (control.type === 'number') control.value = String(Math.round(value * scaleOf(control)));
  else control.value = String(value);
}

// Settings as the native side holds them, shown in the controls.
export function apply(s) {
  if (!s) return;
  takeSettings(s);
  showMode();
  for (const rule of declaredSettings()) show(controlOf(rule.key), state[rule.key]);
  document.documentElement.classList.toggle('plain-bg', state.background === 'plain');
  showTodayGoal();
}

// Sends one change; whatever the answer, the controls show the settings then in force.
export function change(args) {
  return call('settings.set', args).then(function (answer) {
    apply(answer || state);
  });
}

// A count as typed (the goal, a percentage, days): a whole number goes as a number, anything else
// as the text, and the native side says what is wrong with it.
function countOf(text) {
  const trimmed = String(text).trim();
  return /^[0-9]+$/.test(trimmed) ? Number(trimmed) : trimmed;
}

// The value a control holds, as its setting's kind.
function valueOf(control, rule) {
  if (rule.kind === 'boolean') return control.checked;
  if (rule.kind === 'text') return control.value;
  if (control.tagName === 'SELECT') return Number(control.value);
  const n = countOf(control.value);
  return typeof n === 'number' ? n / scaleOf(control) : n;
}

// The pin also raises the window at once: its own command, which keeps the setting too.
function pin(on) {
  call('window.pin', { on: on }).then(function (answer) {
    apply({ alwaysOnTop: answer ? answer.on === true : state.alwaysOnTop });
  });
}

function wireSettings() {
  prepare();
  for (const rule of declaredSettings()) {
    const control = controlOf(rule.key);
    control.addEventListener('change', function () {
      const value = valueOf(control, rule);
      if (rule.key === 'alwaysOnTop') pin(value);
      else change({ [rule.key]: value });
    });
  }
}

// The named voices of recordings for their select, and how large the recordings make a backup.
function showRecordings() {
  return call('recordings.status').then(function (answer) {
    if (!answer) return;
    const select = controlOf('recordedVoice');
    while (select.options.length > 1) select.remove(1);
    for (const voice of answer.voices) {
      const option = document.createElement('option');
      option.value = voice.name;
      option.textContent = voice.name + '（' + voice.words + ' 个词）';
      select.appendChild(option);
    }
    select.value = state.recordedVoice || '';
    const mb = answer.bytes / (1024 * 1024);
    $('setRecordingsSize').textContent = answer.files
      ? '（' + answer.files + ' 个，' + (mb >= 10 ? Math.round(mb) : mb.toFixed(1)) + ' MB）' : '（还没有录音）';
  });
}

export function showVersion(version) {
  if (version) $('setVersion').textContent = 'v' + version;
}

export function wire() {
  const pop = $('settingsPop');
  $('settingsBtn').addEventListener('click', function (e) {
    e.stopPropagation();
    pop.classList.toggle('open');
    if (pop.classList.contains('open')) showRecordings();
  });
  document.addEventListener('click', function (e) {
    if (!pop.contains(e.target)) pop.classList.remove('open');
  });
  wireSettings();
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
