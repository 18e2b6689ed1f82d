// Every command of the page goes through here: a refusal is shown to the learner and resolves
// to null, so no caller mistakes it for a result; an answer whose save failed raises the
// lasting warning, and a later good answer of a command declared to save clears it. While an answer is slow to come the page
// says it is fetching; the learner types on meanwhile.
import { invoke } from './bridge.js';
import * as notice from './notice.js';
import { saves } from './contract.js';

// Answers sooner than this are not worth a word: most come within a frame or two.
const SLOW_MS = 150;
let waiting = 0;
let slowTimer = null;

function started() {
  waiting += 1;
  if (waiting === 1) {
    slowTimer = setTimeout(function () { document.body.classList.add('waiting'); }, SLOW_MS);
  }
}

function ended() {
  waiting -= 1;
  if (waiting > 0) return;
  clearTimeout(slowTimer);
  document.body.classList.remove('waiting');
}

export function call(cmd, args) {
  started();
  return invoke(cmd, args).finally(ended).then(function (answer) {
    if (answer && typeof answer === 'object' && !Array.isArray(answer)) {
      if (answer.saved === false) notice.unsaved(answer.saveError || '');
      else if (saves(cmd)) notice.saved();
    }
    return answer;
  }, function (failure) {
    notice.error(String((failure && failure.message) || failure));
    return null;
  });
}
