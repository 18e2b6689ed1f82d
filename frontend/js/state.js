// The page's one state object, and the small helpers every part shares.
var QmState = {
  avatar: null,
  current: null,
  bookId: 'cet6',
  bookName: 'CET-6',
  accent: 'en-US',
  mode: 'spelling', // or 'dictation': the spelling hidden, heard first
  speakNew: 'auto', // say each word as it appears: 'auto' (in dictation), 'on', 'off' 
  sound: true,
  goal: 30, // answers a day the learner aims for
  alwaysOnTop: false,
  version: '',
  mastered: 0,
  total: 0,
  // 'loading' while a word is asked for, 'typing' while it takes keys, 'reviewing' while the
  // finished word is said before the next.
  phase: 'loading',
  turn: 0, // counts words shown: a late callback of an earlier word does nothing
  firstStart: false,
  typingMs: 0, // first key to last key, summed over the typed words
  sessionChars: 0,
  wordCount: 0, // every answer: typed, known or skipped (今日词)
  typedCount: 0, // typed answers only (正确率)
  correctCount: 0 // clean typed answers
};

var QmUtil = {
  $: function (id) { return document.getElementById(id); },
  round: function (x) { return Math.floor(x + 0.5); }
};
