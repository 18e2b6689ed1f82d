// The page's state, owned here: the other modules read `state` and change it only through the
// functions below, each of which says what happened rather than which field to set.
export const state = {
  bookId: 'cet6',
  bookName: 'CET-6',
  voice: 'rms', // the voice the native side says words in
  speechRate: 1, // 0.8 to 1.2
  mode: 'spelling', // 'dictation': heard, the spelling hidden; 'copy': shown, never scheduled
  speakNew: 'auto', // say each word as it appears: 'auto' (in dictation), 'on', 'off'
  sound: true,
  goal: 30, // answers a day the learner aims for
  newPerDay: 20, // words never met a day at most
  newOrder: 'frequency', // a built-in book's new words: 'frequency', 'alphabet' or 'random'
  chapterSize: 50, // words a chapter; 0: no chapters
  alwaysOnTop: false,
  background: 'pattern', // behind the frame: 'pattern' or 'plain'
  scheduler: 'fsrs', // what sets the next review: 'fsrs' or 'sm2'
  retention: 0.9, // recall aimed for at a review
  maxInterval: 36500, // days
  mastered: 0,
  total: 0,
  due: 0, // reviews due by the end of today (待复习)
  current: null, // the word on screen
  // 'loading' while a word is asked for, 'typing' while it takes keys, 'reviewing' while the
  // finished word is said before the next.
  phase: 'loading',
  turn: 0, // counts words shown: a late callback of an earlier word does nothing
  firstStart: false,
  typingMs: 0, // first key to last key, summed over the typed words
  sessionChars: 0,
  wordCount: 0, // words answered today, typed, known or skipped (今日词)
  typedCount: 0, // typed answers only (一次拼对)
  correctCount: 0 // clean typed answers
};

// The phase is also on the body, for the style sheet and for anyone watching the page.
export function setPhase(phase) {
  state.phase = phase;
  document.body.dataset.phase = phase;
}

// A new word is asked for: a late answer about the one before does nothing.
export function beginTurn() {
  state.turn += 1;
  setPhase('loading');
  return state.turn;
}

export function showing(word) { state.current = word; }

// The book the native side says is open, from any answer that names one: boot, a switch, a
// removal that moved elsewhere, a restore.
export function takeBook(id, label, counts) {
  if (id) state.bookId = id;
  state.bookName = label;
  state.mastered = 0;
  state.total = 0;
  takeCounts(counts);
}

// The mastered and total counts of the open book and the reviews due, where an answer
// carries them.
export function takeCounts(answer) {
  if (!answer) return;
  if (typeof answer.mastered === 'number') state.mastered = answer.mastered;
  if (typeof answer.total === 'number') state.total = answer.total;
  if (typeof answer.due === 'number') state.due = answer.due;
  // Words answered today, as the history counts them (a word asked again is one word).
  if (typeof answer.today === 'number') state.wordCount = answer.today;
}

// Settings as the native side holds them: it keeps them within its rules.
export function takeSettings(s) {
  if (!s) return;
  if (typeof s.voice === 'string') state.voice = s.voice;
  if (typeof s.speechRate === 'number') state.speechRate = s.speechRate;
  if (typeof s.background === 'string') state.background = s.background;
  if (typeof s.speakNew === 'string') state.speakNew = s.speakNew;
  if (typeof s.mode === 'string') {
    state.mode = s.mode === 'dictation' || s.mode === 'copy' ? s.mode : 'spelling';
  }
  if (typeof s.sound === 'boolean') state.sound = s.sound;
  if (typeof s.alwaysOnTop === 'boolean') state.alwaysOnTop = s.alwaysOnTop;
  if (typeof s.dailyGoal === 'number') state.goal = s.dailyGoal;
  if (typeof s.newPerDay === 'number') state.newPerDay = s.newPerDay;
  if (typeof s.newOrder === 'string') state.newOrder = s.newOrder;
  if (typeof s.chapterSize === 'number') state.chapterSize = s.chapterSize;
  if (typeof s.scheduler === 'string') state.scheduler = s.scheduler;
  if (typeof s.retention === 'number') state.retention = s.retention;
  if (typeof s.maxInterval === 'number') state.maxInterval = s.maxInterval;
}

export function takeFirstStart(first) { state.firstStart = first === true; }

// Today's answers so far, from the study history: 今日词 survives a restart.
export function takeToday(count) {
  if (typeof count === 'number') state.wordCount = count;
}

// The last answer counted, so that an undo can take it out again.
let lastCounted = null;

// One answer of any kind; a typed one also counts for accuracy and speed.
export function countAnswer(typed) {
  state.wordCount += 1;
  state.firstStart = false;
  lastCounted = { typed: typed || null };
  if (!typed) return;
  state.typedCount += 1;
  state.typingMs += typed.ms;
  state.sessionChars += typed.chars;
  if (typed.clean) state.correctCount += 1;
}

// The last answer was taken back. 今日词 comes from the history where there is one.
export function uncountAnswer() {
  if (!lastCounted) return;
  const typed = lastCounted.typed;
  lastCounted = null;
  state.wordCount = Math.max(0, state.wordCount - 1);
  if (!typed) return;
  state.typedCount -= 1;
  state.typingMs -= typed.ms;
  state.sessionChars -= typed.chars;
  if (typed.clean) state.correctCount -= 1;
}

// After a reset of progress the session's figures start again too; today's answers stay
// what the history says.
export function resetSession() {
  state.mastered = 0;
  state.typedCount = 0;
  state.correctCount = 0;
  state.typingMs = 0;
  state.sessionChars = 0;
}
