// Every command of the page goes through here: a refusal is shown to the learner and resolves
// to null, so no caller mistakes it for a result; an answer whose save failed raises the
// lasting warning, and a later good save clears it.
import { invoke } from './bridge.js';
import * as notice from './notice.js';

// The commands that save progress, so a good answer from one of them clears the warning.
const SAVING = new Set(['word.grade', 'word.known', 'word.skip', 'settings.set', 'book.switch',
  'window.pin', 'progress.reset', 'progress.restore']);

export function call(cmd, args) {
  return invoke(cmd, args).then(function (answer) {
    if (answer && typeof answer === 'object' && !Array.isArray(answer)) {
      if (answer.saved === false) notice.unsaved(answer.saveError || '');
      else if (SAVING.has(cmd)) notice.saved();
    }
    return answer;
  }, function (failure) {
    notice.error(String((failure && failure.message) || failure));
    return null;
  });
}
