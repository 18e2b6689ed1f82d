// The page's one state object, and the small helpers every part shares.
var QmState = {
  avatar: null,
  current: null,
  bookId: 'cet6',
  bookName: 'CET-6',
  accent: 'en-US',
  sound: true,
  alwaysOnTop: false,
  version: '',
  mastered: 0,
  total: 0,
  sessionStart: 0,
  sessionChars: 0,
  wordCount: 0,
  correctCount: 0
};

var QmUtil = {
  $: function (id) { return document.getElementById(id); },
  round: function (x) { return Math.floor(x + 0.5); }
};
