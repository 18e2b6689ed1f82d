// The practice view: asks for a word, lets the typing judge take the keys, sends the answer to
// be graded, says the word twice and asks for the next. Owns the cards, pills and statistics.
import { $, round, setText } from './dom.js';
import { state, setPhase, beginTurn, showing, countAnswer, takeCounts } from './state.js';
import { call } from './commands.js';
import { typing } from './typing.js';
import { audio } from './audio.js';
import * as senses from './senses.js';
import * as notice from './notice.js';
import * as done from './done.js';
import * as undo from './undo.js';
import { showPass, ERROR_BOOK } from './book.js';
import { showTodayGoal } from './stats.js';
import { askNextWord } from './start_requests.js';

let avatar = null; // the tutor, once drawn after the first word; the page works without it
// The library's two ways in, given by app.js: the library itself imports this module.
let library = { open: function () {}, openErrorBook: function () {} };

export function useAvatar(a) { avatar = a; }
export function useLibrary(l) { library = l; }

function setStatus(text) { setText($('avatarStatus'), text); }

function avatarState(name) { if (avatar) avatar.setState(name); }

export function updateStats() {
  const minutes = state.typingMs / 60000;
  setText($('stWpm'), String(minutes > 0.02 ? round(state.sessionChars / 5 / minutes) : 0));
  setText($('stAcc'), state.typedCount
    ? round(state.correctCount / state.typedCount * 100) + '%' : '100%');
  setText($('stToday'), String(state.wordCount));
  setText($('stDue'), String(state.due));
  showTodayGoal();
  showFirstStartHint();
  done.checkGoal(cheer);
}

function cheer() { avatarState('correct'); }

// One blank per letter still to type; spaces and hyphens are shown as they are.
function blanks(text) {
  return text.replace(/[^ \-]/g, '_');
}

// The card's step, one at a time: 'copying' (the word shown, typed from it), 'recalling'
// (hidden, typed from its meaning or by ear), 'revealing' (answered or given up: its spelling
// shown while it is said), 'done' (nothing more to ask today). The card's flags follow the
// step, set in enter() alone.
let step = 'done';
let recalled = false; // the word on the card was asked hidden (kept while it is revealed)
let proving = false; // 认识 was pressed on a hidden word: it is typed once, cleanly, to show it

// How the native side asked the word, in the mode in force (a change of mode applies at once).
function stepFor(word) {
  if (state.mode === 'dictation') return 'recalling';
  if (state.mode === 'copy') return 'copying';
  return word && word.show === 'recall' ? 'recalling' : 'copying';
}

const ASKS = { copy: '跟写', recall: '默写', dictation: '听写' };

function enter(next) {
  step = next;
  document.body.dataset.step = next;
  if (next === 'copying' || next === 'recalling') recalled = next === 'recalling';
  if (next !== 'recalling') proving = false;
  $('knownBtn').classList.toggle('armed', proving);
  // In hiding, a letter is given after three wrong keys on it.
  typing.revealAfter = next === 'recalling' ? 3 : 0;
  // What the card asks of the learner, on its tab.
  const ask = next === 'done' ? '' : !recalled ? 'copy' : state.mode === 'dictation' ? 'dictation' : 'recall';
  const tab = $('askTab');
  setText(tab, ASKS[ask] || '');
  tab.dataset.ask = ask;
  tab.classList.toggle('hidden', !ask);
}

function hidden() { return step === 'recalling'; }

function renderTyping(slots) {
  const word = (state.current && state.current.spelling) || '';
  const n = word.length;
  let done = 0;
  while (done < slots.length && slots[done].state !== 'pending') done++;
  const hide = hidden();
  setText($('typedText'), word.slice(0, done));
  setText($('pendingText'), hide ? blanks(word.slice(done)) : word.slice(done));
  $('pendingText').classList.toggle('blanks', hide);
  const p = (n ? round(done / n * 100) : 0) + '%';
  if ($('sliderFill').style.width !== p) {
    $('sliderFill').style.width = p;
    $('sliderKnob').style.left = p;
  }
  setText($('counterProgress'), done + ' / ' + n);
  setText($('counterErrors'), '错键 ' + typing.errorCount);
}

// A long word shrinks until it fits its card; it is never broken inside.
function fitWord(el) {
  el.style.fontSize = '';
  if (!el.clientWidth) return; // not laid out: nothing to fit to
  let size = parseFloat(getComputedStyle(el).fontSize) || 46;
  // A pixel over is rounding at a fractional zoom, not a word that does not fit.
  while (el.scrollWidth > el.clientWidth + 1 && size > 14) {
    size -= 2;
    el.style.fontSize = size + 'px';
  }
}

// The word on its card and the typing line hold the whole spelling at any window size.
function fitWords() {
  fitWord($('wordText'));
  fitWord(document.querySelector('.typed-line'));
}

function shakeCard() {
  const card = document.querySelector('.type-card');
  card.classList.remove('shake');
  void card.offsetWidth; // a layout pass, so the animation starts again
  card.classList.add('shake');
}

export function onSlot(slots, word, key) {
  renderTyping(slots);
  if (!key) return;
  if (avatar) {
    avatar.setViseme(0);
    if (key.ok) avatar.hush();
  }
  if (state.sound) audio.blip(key.ok ? 660 : 220, key.ok);
  if (!key.ok) shakeCard();
}

// `asked`: the word already asked for (start-up asks with "boot"), else asked here.
export function nextWord(asked) {
  beginTurn();
  audio.stop();
  const turn = state.turn;
  return (asked || askNextWord()).then(function (word) {
    // A word said as it appears is heard as it appears: its audio is made ready first. Not
    // the start's first word, which the learner waits for already.
    const says = !asked && word && word.id && !word.finished && !word.done && speaksNewWords();
    return (says ? audio.prepare(word.spelling) : Promise.resolve(null)).then(function (prepared) {
      if (turn === state.turn) show(word, prepared);
    });
  });
}

// Shows the word asked (or why there is none), and says it as it appears when it is said.
function show(word, prepared) {
  if (!word || !word.id) {
    // Nothing to type: the card says why, the typing line is empty.
    typing.active = false;
    showing(null);
    enter('done');
    setStatus('待机');
    $('typedText').textContent = '';
    $('pendingText').textContent = '';
    $('meaningMore').classList.add('hidden');
  }
  if (word && (word.finished || word.done)) {
    done.showDayDone(word, state.bookName || state.bookId,
      { celebrate: cheer, more: moreNewWords, openLibrary: library.open, openErrorBook: library.openErrorBook });
    setPhase('typing'); // the arrows still move on
    return;
  }
  if (!word || !word.id) {
    $('wordMeaning').classList.remove('day-done');
    $('wordMeaning').textContent = state.bookId === ERROR_BOOK
      ? '错词本还是空的：打错、用过提示或跳过的词会出现在这里。'
      : '词库已空';
    setPhase('typing'); // the arrows still move on
    return;
  }
  showing(word);
  proving = false;
  enter(stepFor(word));
  typing.load(word);
  showWord(word, false);
  renderTyping(typing.slots);
  fitWords();
  setPhase('typing');
  avatarState('type');
  setStatus('输入中');
  if (speaksNewWords()) pronounce(1, backToTyping, false, prepared);
  else if (avatar) avatar.hush(); // nothing more to answer: its drift would meet the first letters
}

function speaksNewWords() {
  if (state.speakNew === 'on') return true;
  if (state.speakNew === 'off') return false;
  return state.mode === 'dictation';
}

function backToTyping() {
  if (state.phase !== 'typing') return;
  avatarState('type');
  setStatus('输入中');
}

// The card: the spelling (in dictation blanks until the word is done, then every letter with
// the missed ones marked), the phonetics (with a hidden spelling, after it when the learner
// chose so), the senses.
function showWord(word, revealed) {
  const el = $('wordText');
  el.textContent = '';
  const hide = recalled;
  el.classList.toggle('blanks', hide && !revealed);
  if (!hide) {
    el.textContent = word.spelling;
  } else if (!revealed) {
    el.textContent = blanks(word.spelling);
  } else {
    typing.slots.forEach(function (slot) {
      const span = document.createElement('span');
      span.textContent = slot.ch;
      if (slot.missed) span.className = 'missed';
      el.appendChild(span);
    });
  }
  const phonetic = !hide || revealed || state.phonetic !== 'answered';
  $('wordPhonetic').textContent = phonetic ? word.phonetic || '' : '';
  $('wordMeaning').classList.remove('day-done');
  // By ear the senses wait for the answer; recalled from its meaning, the meaning is the question.
  senses.render($('wordMeaning'), word, revealed || state.mode !== 'dictation');
  fitMeaning();
}

function collapseMeaning() {
  $('wordMeaning').classList.remove('expanded');
  $('meaningMore').textContent = '更多';
  document.querySelector('.word-card').style.minHeight = '';
}

// A long meaning keeps to its place on the card; 更多 shows the rest over it.
function fitMeaning() {
  const el = $('wordMeaning');
  collapseMeaning();
  $('meaningMore').classList.toggle('hidden', el.scrollHeight <= el.clientHeight + 1);
}

// Says the current word `times` times, 260 ms apart (slower when `slow`), then runs `done` —
// unless another word has been shown meanwhile.
function pronounce(times, done, slow, prepared) {
  let remaining = times || 1;
  const turn = state.turn;
  const finish = function () {
    if (turn === state.turn && done) done();
  };
  if (!state.current) {
    finish();
    return;
  }
  const word = state.current.spelling;
  setStatus(silenceNoted ? '无声音' : '发音中');
  function once() {
    if (turn !== state.turn) return;
    avatarState('speak');
    audio.speak(word, { slow: !!slow }, function (timeline) {
      if (timeline && timeline.length && avatar) avatar.say(timeline);
    }, function (heard) {
      if (!heard) return silent(finish);
      remaining -= 1;
      setTimeout(remaining > 0 ? once : finish, 260);
    }, prepared);
    prepared = null; // said once: a second time is asked for again
  }
  once();
}

// Nothing was heard: no voice or no audio device. Said once; the word is not said again, and in
// dictation the learner is pointed to what they can go by.
let silenceNoted = false;
function silent(finish) {
  if (!silenceNoted) {
    silenceNoted = true;
    notice.info('听不到发音：这台电脑没有可用的语音或音频设备' +
      (state.mode === 'dictation' ? '。听写时可看释义和空格数（每格一个字母），按「提示」看下一个字母' : ''));
  }
  finish();
}

// Shown at a first start until the first answer.
function showFirstStartHint() {
  $('firstHint').classList.toggle('hidden', !state.firstStart);
}

// Resolves once the frame now due is painted, or soon where none comes (a hidden window
// paints nothing): an answer never waits for a frame.
function afterPaint() {
  return new Promise(function (resolve) {
    requestAnimationFrame(function () { setTimeout(resolve, 0); });
    setTimeout(resolve, 50);
  });
}

function grade(result) {
  const args = Object.assign({}, result, { slot: (state.current && state.current.slot) || 0 });
  const wasHidden = hidden();
  setPhase('reviewing');
  enter('revealing');
  const typingMs = typing.typingMs();
  return call('word.grade', args).then(function (answer) {
    const completed = !!answer && answer.correct === true;
    const clean = !!answer && answer.clean === true;
    countAnswer({ ms: typingMs, chars: completed ? String(result.id || '').length : 0, clean: clean });
    if (wasHidden && state.current) reveal();
    const card = document.querySelector('.type-card');
    card.classList.toggle('done', clean);
    setTimeout(function () { card.classList.remove('done'); }, 600);
    takeBookCounts(answer);
    updateStats();
    undo.offer('grade', result.id);
    avatarState(clean ? 'correct' : 'error');
    pronounce(2, function () {
      avatarState('idle');
      setStatus('待机');
      nextWord();
    });
  });
}

const SLOW_AGAIN_MS = 4000;
let lastReplayMs = -Infinity;


function markKnown() {
  setPhase('loading');
  const current = state.current || {};
  return call('word.known', { id: current.id, slot: current.slot || 0 })
    .then(function (answer) {
      countAnswer(null);
      takeBookCounts(answer);
      updateStats();
      undo.offer('known', current.id);
      avatarState('correct');
      return nextWord();
    });
}

// The spelling of a recalled word, shown once it is answered or given up.
function reveal() {
  showWord(state.current, true);
  $('pendingText').textContent = '';
  $('pendingText').classList.remove('blanks');
  $('typedText').textContent = state.current.spelling;
  fitWords();
}

// 再学 N 个新词 at the day's end: the day allows that many more, and the next word comes.
function moreNewWords(count) {
  return call('word.moreNew', { count: count }).then(function (answer) {
    if (answer) return nextWord();
  });
}

// An answer was taken back: its counts, and its word asked again (gone from the book: the next).
export function askAgain(answer) {
  takeBookCounts(answer);
  updateStats();
  return nextWord(answer.word ? Promise.resolve(answer.word) : undefined);
}

// A grade or a known word changes the open book's counts.
function takeBookCounts(answer) {
  takeCounts(answer);
  showPass();
}

export function onGrade(action) {
  switch (action.action) {
    case 'replay': {
      if (state.phase !== 'typing') return;
      // Asked again within a few seconds: said slower.
      const now = performance.now();
      const slow = now - lastReplayMs < SLOW_AGAIN_MS;
      lastReplayMs = slow ? 0 : now;
      pronounce(1, backToTyping, slow);
      return;
    }
    case 'hint':
      if (typing.hint() && state.sound) audio.blip(520, true);
      return;
    case 'skip': {
      // During the word's repetition the answer is in: move on at once, grade nothing again.
      if (state.phase === 'reviewing') return nextWord();
      if (state.phase !== 'typing') return;
      setPhase('loading');
      const skipArgs = { slot: 0 };
      if (state.current) skipArgs.id = state.current.spelling;
      const given = hidden() && !!state.current;
      enter('revealing');
      return call('word.skip', skipArgs).then(function (answer) {
        countAnswer(null);
        takeBookCounts(answer);
        updateStats();
        if (skipArgs.id) undo.offer('skip', skipArgs.id);
        if (!given) return nextWord();
        // Not recalled: its spelling is shown and said before the next word (→ again moves on).
        setPhase('reviewing');
        typing.slots.forEach(function (slot) { if (slot.state === 'pending') slot.missed = true; });
        reveal();
        avatarState('error');
        pronounce(1, function () { nextWord(); });
      });
    }
    case 'known': {
      if (state.phase !== 'typing') return;
      // Hidden, nothing shows the word is known: it is typed once, cleanly, first.
      if (hidden()) {
        proving = true;
        typing.active = true; // the ↓ key ended the typing: it goes on
        enter('recalling');
        setStatus('认识？拼一遍确认');
        return;
      }
      return markKnown();
    }
    case 'grade':
      if (proving && action.errorCount === 0 && !action.hints) return markKnown();
      // The last letter is painted first: what the answer changes waits for the next frame.
      // Meanwhile no other answer is taken.
      setPhase('loading');
      return afterPaint().then(function () { return grade(action); });
  }
}

export function tickTimer() {
  const from = typing.firstKeyMs;
  const to = typing.active ? performance.now() : typing.lastKeyMs;
  const t = from ? Math.max(0, to - from) / 1000 : 0;
  const pad = function (v) { return (v < 10 ? '0' : '') + v; };
  const text = pad(Math.floor(t / 60)) + ':' + pad(Math.floor(t % 60));
  setText($('counterTimer'), text);
}

// A key, the clock's tick and a new word change only the typing card. Held at the height it
// was laid out with and contained, the card is laid out alone instead of the whole page, and
// what changed in it is painted alone: in software rendering a key or a tick otherwise cost a
// layout and a repaint of the card's whole row. One root for all of it: two contained parts
// changed in one frame would lay out the page.
export function holdTypeCard() {
  const card = document.querySelector('.type-card');
  card.classList.remove('held');
  card.style.height = '';
  const height = card.getBoundingClientRect().height;
  if (!height) return; // not laid out yet: it keeps sizing itself
  card.style.height = height + 'px';
  card.classList.add('held');
}

export function wire() {
  $('replayBtn').addEventListener('click', function () { onGrade({ action: 'replay' }); });
  $('hintBtn').addEventListener('click', function () { onGrade({ action: 'hint' }); });
  $('knownBtn').addEventListener('click', function () {
    if (state.phase !== 'typing') return;
    typing.active = false;
    onGrade({ action: 'known' });
  });
  $('nextBtn').addEventListener('click', function () {
    if (state.phase === 'typing') typing.active = false;
    onGrade({ action: 'skip' });
  });
  showFirstStartHint();
  // After the frame that lays out the new size: a zoom from the host resizes before it lays out.
  window.addEventListener('resize', function () {
    requestAnimationFrame(function () {
      holdTypeCard();
      fitWords();
    });
  });
  $('meaningMore').addEventListener('click', function () {
    if ($('wordMeaning').classList.contains('expanded')) return collapseMeaning();
    // The card keeps its height: the senses are shown over it, nothing else moves.
    const card = document.querySelector('.word-card');
    card.style.minHeight = card.getBoundingClientRect().height + 'px';
    $('wordMeaning').classList.add('expanded');
    $('meaningMore').textContent = '收起';
  });
  $('wordMeaning').addEventListener('click', collapseMeaning);
}

// The mode in force (after start-up, a change, a restore) applies to the word on screen.
export function showMode() {
  if (state.current && state.phase === 'typing' && (step === 'copying' || step === 'recalling')) {
    enter(stepFor(state.current));
    showWord(state.current, false);
    renderTyping(typing.slots);
    fitWords();
  }
}
