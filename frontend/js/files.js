// Files the learner brings or takes away: a list dropped on the window or picked in the
// desktop's dialog is imported (asking before replacing a list of the same name); backups of
// progress are written and restored; the error words are written as a list.
var QmFiles = (function () {
  var S = QmState;
  var $ = QmUtil.$;
  var pendingImport = null; // the path waiting for the learner's answer to a name clash

  function importFile(path, onConflict) {
    return QmCommands.call('book.import', { path: path, onConflict: onConflict || 'ask' })
      .then(function (answer) {
        if (!answer) return; // refused: the notice says why
        if (answer.conflict) {
          askConflict(path, answer.name);
          return;
        }
        if (answer.ok !== true) return;
        var note = '已导入「' + answer.name + '」：' + answer.total + ' 个词';
        if (answer.encoding && answer.encoding !== 'UTF-8') note += '（按 ' + answer.encoding + ' 编码读取）';
        if (answer.skipped) note += '，跳过 ' + answer.skipped + ' 行';
        QmNotice.info(note);
        QmLibrary.open();
      });
  }

  function askConflict(path, name) {
    pendingImport = path;
    $('conflictText').textContent = '已经有一个叫「' + name + '」的词库：替换旧的，还是两个都保留？';
    $('conflictPrompt').classList.add('open');
  }

  function answerConflict(choice) {
    var path = pendingImport;
    pendingImport = null;
    $('conflictPrompt').classList.remove('open');
    if (path && choice) return importFile(path, choice);
  }

  function isOpen() { return $('conflictPrompt').classList.contains('open'); }

  // A restored backup replaces everything the page shows.
  function applyRestore(answer) {
    S.bookId = answer.book || S.bookId;
    QmLibrary.showTab(QmLibrary.shortOf(S.bookId, answer.bookName));
    S.total = answer.total || 0;
    S.mastered = answer.mastered || 0;
    if (typeof answer.today === 'number') S.wordCount = answer.today;
    QmSettings.apply(answer.settings);
    QmPractice.updateStats();
    QmPractice.updatePass();
    QmNotice.info('已恢复进度：' + answer.words + ' 个词的记录' +
      (answer.keptAs ? '；原来的进度另存为 ' + answer.keptAs : ''));
    return QmPractice.nextWord();
  }

  var ACTIONS = {
    import: function (path) { return importFile(path); },
    restore: function (path) {
      return QmCommands.call('progress.restore', { path: path }).then(function (answer) {
        if (answer && answer.ok === true) return applyRestore(answer);
      });
    },
    exportProgress: function (path) {
      return QmCommands.call('progress.export', { path: path }).then(function (answer) {
        if (answer && answer.ok === true) {
          QmNotice.info('已导出进度：' + answer.words + ' 个词的记录' + (answer.history ? '和学习记录' : ''));
        }
      });
    },
    exportErrors: function (path) {
      return QmCommands.call('progress.exportErrors', { path: path }).then(function (answer) {
        if (answer && answer.ok === true) QmNotice.info('已导出 ' + answer.words + ' 个错词');
      });
    }
  };

  function onChosen(data) {
    if (!data || data.cancelled || typeof data.path !== 'string') return;
    var act = ACTIONS[data.purpose];
    if (act) return act(data.path);
  }

  function choose(purpose) {
    return QmCommands.call('file.choose', { purpose: purpose });
  }

  function wire() {
    QmBridge.listen('file.chosen', onChosen);
    // A file dropped anywhere on the window is a list to import.
    QmBridge.listen('file-dropped', function (data) {
      if (data && typeof data.path === 'string' && data.path) importFile(data.path);
    });
    $('conflictReplace').addEventListener('click', function () { answerConflict('replace'); });
    $('conflictKeep').addEventListener('click', function () { answerConflict('keepBoth'); });
    $('conflictCancel').addEventListener('click', function () { answerConflict(null); });
  }

  return { wire: wire, choose: choose, onChosen: onChosen, importFile: importFile,
    isOpen: isOpen, cancel: function () { answerConflict(null); } };
})();
