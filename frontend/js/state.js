import { settings as declaredSettings } from './contract.js';

// The page's state, owned here: the other modules read `state` and change it only through the
// functions below, each of which says what happened rather than which field to set.
export const state = {
  bookId: 'cet6',
  bookName: 'CET-6',
  // Each setting the native side declares, by its key (mode, voice, dailyGoal ...): its
  // default until boot answers with the learner's, then theirs.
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

// The declared settings' defaults, before the learner's own come.
export function takeDefaults(settings) {
  for (const s of settings) state[s.key] = s.default;
}

// Settings as the native side holds them: it keeps them within its rules. A value not of its
// setting's declared kind is passed over.
export function takeSettings(s) {
  if (!s) return;
  for (const rule of declaredSettings()) {
    const value = s[rule.key];
    const fits = rule.kind === 'boolean' ? typeof value === 'boolean'
      : rule.kind === 'text' ? typeof value === 'string' : typeof value === 'number';
    if (fits) state[rule.key] = value;
  }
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
