// The moments a learner finishes something: the day's goal reached, the day's words done, and
// a book whose every word is mastered. Each is said briefly, with what to do next.
import { $ } from './dom.js';
import { state } from './state.js';
import * as notice from './notice.js';

let lastCount = null; // today's answers when last looked at; null before the first look

// Called whenever today's count may have changed; `celebrate` makes the tutor cheer.
export function checkGoal(celebrate) {
  const before = lastCount;
  lastCount = state.wordCount;
  if (before === null || state.dailyGoal <= 0) return; // a count the page started with is no moment
  if (before >= state.dailyGoal || state.wordCount < state.dailyGoal) return;
  celebrate();
  notice.info('今日目标完成：' + state.dailyGoal + ' 个词！' +
    (state.due > 0 ? '还有 ' + state.due + ' 个词待复习，可以接着练。' : '可以换一本词库，或看看错词本。'));
}

function day(seconds) {
  const d = new Date(seconds * 1000);
  const today = new Date();
  const days = Math.round((new Date(d.getFullYear(), d.getMonth(), d.getDate()) -
    new Date(today.getFullYear(), today.getMonth(), today.getDate())) / 86400000);
  if (days <= 0) return '今天';
  if (days === 1) return '明天';
  return (d.getMonth() + 1) + ' 月 ' + d.getDate() + ' 日（' + days + ' 天后）';
}

function button(text, onClick) {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = 'btn ghost small';
  el.textContent = text;
  el.addEventListener('click', onClick);
  return el;
}

function sense(text) {
  const line = document.createElement('div');
  line.className = 'sense';
  line.textContent = text;
  return line;
}

// The card when nothing is left to ask today: a book whose every word is mastered says when it
// asks again; a day whose reviews and new words are done says what tomorrow holds and offers
// more new words while the book has them. `act`: celebrate(), more(count), openLibrary(),
// openErrorBook().
export function showDayDone(answer, bookName, act) {
  act.celebrate();
  $('wordText').classList.remove('blanks');
  $('wordPhonetic').textContent = '';
  const el = $('wordMeaning');
  el.textContent = '';
  el.classList.add('day-done');
  const next = document.createElement('div');
  next.className = 'done-next';
  const review = typeof answer.nextReview === 'number' ? day(answer.nextReview) : '';
  if (answer.finished) {
    $('wordText').textContent = '全部掌握';
    el.appendChild(sense('「' + bookName + '」的词都已掌握' +
      (review ? '，下次复习：' + review : '') + '。'));
  } else {
    $('wordText').textContent = '今天完成了';
    const tomorrow = typeof answer.dueTomorrow === 'number' ? answer.dueTomorrow : 0;
    el.appendChild(sense('今天的复习和新词都学完了' +
      (tomorrow > 0 ? '，明天要复习 ' + tomorrow + ' 个词' : review ? '，下次复习：' + review : '') + '。'));
    if (answer.more > 0) {
      next.appendChild(button('再学 ' + answer.more + ' 个新词', function () { act.more(answer.more); }));
    }
  }
  next.appendChild(button('换一本词库', function () { act.openLibrary(); }));
  next.appendChild(button('看看错词本', function () { act.openErrorBook(); }));
  el.appendChild(next);
}
