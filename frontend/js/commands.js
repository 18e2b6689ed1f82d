// Every bridge call of the page goes through here: an answer that carries "error" is shown to
// the learner and resolves to null, so no caller mistakes it for a result; an answer whose save
// failed raises the lasting warning, and a later good save clears it.
var QmCommands = {
  call: function (cmd, args) {
    return QmBridge.invoke(cmd, args).then(function (answer) {
      if (answer && typeof answer === 'object' && !Array.isArray(answer)) {
        if (typeof answer.error === 'string') {
          QmNotice.error(answer.error);
          return null;
        }
        if (answer.saved === false) QmNotice.unsaved(answer.saveError || '');
        else if (QmCommands.SAVING[cmd]) QmNotice.saved();
      }
      return answer;
    }, function (failure) {
      QmNotice.error(String((failure && failure.message) || failure));
      return null;
    });
  },

  // The commands that save progress, so a good answer from one of them clears the warning.
  SAVING: {
    'word.grade': true, 'word.known': true, 'word.skip': true, 'settings.set': true,
    'book.switch': true, 'window.pin': true, 'progress.reset': true, 'progress.restore': true
  }
};
