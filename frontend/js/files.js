// Files the learner brings or takes away: a list dropped on the window or picked in the
// desktop's dialog is imported (asking before replacing a list of the same name); backups of
// progress are written and restored; the error words and the open list are written for people
// (a table, text) or as a list to import again.
import { $ } from './dom.js';
import { takeToday } from './state.js';
import { call } from './commands.js';
import { listen } from './bridge.js';
import * as notice from './notice.js';
import { applyBook } from './book.js';
import * as library from './library.js';
import * as sync from './sync.js';
import * as preview from './import_preview.js';
import * as printSheet from './print_sheet.js';
import { apply as applySettings } from './settings.js';
import { nextWord, updateStats } from './practice.js';

var pendingImport = null; // { path, rows, fields } waiting for the learner's answer to a name clash

function importFile(path, rows, onConflict, fields) {
  var args = { path: path, onConflict: onConflict || 'ask' };
  if (rows) args.rows = rows;
  if (fields) args.fields = fields;
  return call('book.import', args)
    .then(function (answer) {
      if (!answer) return; // refused: the notice says why
      if (answer.conflict) {
        askConflict({ path: path, rows: rows, fields: fields }, answer.name);
        return;
      }
      if (answer.pack) {
        notice.info('已导入发音包：' + answer.voice + '，' + answer.recordings + ' 个词的录音；「录音优先」打开时朗读用它，设置里可选先用哪套');
        return;
      }
      var note = answer.lists
        ? '已按牌组导入 ' + answer.lists.length + ' 个词库（' + answer.lists.map(function (l) { return '「' + l.name + '」'; }).join('、') + '）：共 ' + answer.total + ' 个词'
        : '已导入「' + answer.name + '」：' + answer.total + ' 个词';
      if (answer.encoding && answer.encoding !== 'UTF-8' && !preview.KIND_NAMES[answer.encoding]) note += '（按 ' + answer.encoding + ' 编码读取）';
      if (answer.skipped) note += '，跳过 ' + answer.skipped + ' 行';
      if (answer.filled || answer.phonetics) note += '；释义和音标已从内置词库补全';
      if (answer.recordings) note += '；' + answer.recordings + ' 个词用卡片包里的录音朗读';
      notice.info(note);
      library.open();
    });
}

function askConflict(list, name) {
  pendingImport = list;
  $('conflictText').textContent = '已经有一个叫「' + name + '」的词库：替换旧的，还是两个都保留？';
  $('conflictPrompt').classList.add('open');
}

function answerConflict(choice) {
  var list = pendingImport;
  pendingImport = null;
  $('conflictPrompt').classList.remove('open');
  if (list && choice) return importFile(list.path, list.rows, choice, list.fields);
}

// A list is imported after the learner has seen what it will hold.
function previewFile(path) {
  return preview.show(path, function (chosen, rows, fields) { return importFile(chosen, rows, 'ask', fields); });
}

function isOpen() {
  return $('conflictPrompt').classList.contains('open') || preview.isOpen() || printSheet.isOpen() ||
    sync.isOpen();
}

// A restored backup replaces everything the page shows.
function applyRestore(answer) {
  applyBook(answer.book, answer.bookName, answer);
  takeToday(answer.today);
  applySettings(answer.settings);
  updateStats();
  notice.info('已恢复进度：' + answer.words + ' 个词的记录' +
    (answer.lists ? '和 ' + answer.lists + ' 个自己的词库' : '') +
    (answer.recordings ? '、' + answer.recordings + ' 个单词录音' : '') +
    (answer.keptAs ? '；原来的进度另存为 ' + answer.keptAs : ''));
  return nextWord();
}

var ACTIONS = {
  import: function (path) { return previewFile(path); },
  syncFolder: function (path) { sync.onFolder(path); },
  restore: function (path) {
    return call('progress.restore', { path: path }).then(function (answer) {
      if (answer) return applyRestore(answer);
    });
  },
  // The backup is written while practice goes on; its outcome comes as "progress.exported".
  exportProgress: function (path) {
    return call('progress.export', { path: path }).then(function (answer) {
      if (answer) notice.info('正在导出进度，可以接着练习……');
    });
  },
  exportErrors: function (path) {
    return call('progress.exportErrors', { path: path }).then(function (answer) {
      if (answer) notice.info('已导出 ' + answer.words + ' 个错词');
    });
  },
  printSheet: function (path) { return printSheet.onPathChosen(path); },
  exportList: function (path) {
    return call('book.export', { path: path }).then(function (answer) {
      if (answer) notice.info('已导出词库：' + answer.words + ' 个词');
    });
  }
};

function onExported(answer) {
  if (!answer) return;
  if (answer.ok !== true) {
    notice.error('导出进度失败：' + (answer.error || '原因不明'));
    return;
  }
  notice.info('已导出进度：' + answer.words + ' 个词的记录' + (answer.history ? '和学习记录' : '') +
    (answer.lists ? '，以及 ' + answer.lists + ' 个自己的词库' : '') +
    (answer.recordings ? '、' + answer.recordings + ' 个单词录音' : ''));
}

// The answer of the desktop's file dialog ("file.chosen").
function onChosen(data) {
  if (!data || data.cancelled || typeof data.path !== 'string') return;
  var act = ACTIONS[data.purpose];
  if (act) return act(data.path);
}

// A file dropped anywhere on the window ("file-dropped") is a list to import.
function onDropped(data) {
  if (data && typeof data.path === 'string' && data.path) return previewFile(data.path);
}

function wire() {
  $('conflictReplace').addEventListener('click', function () { answerConflict('replace'); });
  $('conflictKeep').addEventListener('click', function () { answerConflict('keepBoth'); });
  $('conflictCancel').addEventListener('click', function () { answerConflict(null); });
  preview.wire();
  printSheet.wire();
  sync.wire();
  listen('progress.exported', onExported);
}

function cancel() {
  preview.close();
  printSheet.close();
  sync.close();
  answerConflict(null);
}

const openPrint = printSheet.open;
const openSync = sync.open;
const onSynced = sync.onDone;

export { wire, isOpen, cancel, onChosen, onDropped, openPrint, openSync, onSynced };
