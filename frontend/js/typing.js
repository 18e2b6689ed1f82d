// The typing judge: takes keys on the whole document for the current word, refuses and counts
// wrong ones, and reports each slot change and the finished word to the page.
export const typing = {
  active: false,
  expected: '',
  typed: '',
  errorCount: 0,
  hints: 0,
  firstKeyMs: 0, // the first key of this word, 0 before it
  lastKeyMs: 0,
  // In dictation a letter is given after this many wrong keys on it (a hint); 0: never.
  revealAfter: 0,
  wrongHere: 0,
  // The letter just given after wrong keys: the learner, who could not see it given, may
  // type it next; that key is taken as theirs, not as another wrong one.
  given: '',
  slots: [],
  cb: {},

  init: function (callbacks) {
    var self = this;
    self.cb = callbacks || {};
    document.addEventListener('keydown', function (e) { self.onKey(e); });
  },

  load: function (word) {
    this.expected = (word && word.spelling) || '';
    this.typed = '';
    this.errorCount = 0;
    this.hints = 0;
    this.firstKeyMs = 0;
    this.lastKeyMs = 0;
    this.wrongHere = 0;
    this.given = '';
    this.slots = [];
    for (var i = 0; i < this.expected.length; i++) {
      // `missed`: the letter took a wrong key or a hint; the end-of-word reveal marks it.
      this.slots.push({ ch: this.expected.charAt(i), state: 'pending', missed: false });
    }
    this.active = true;
    this.emitSlot(word || null, null);
  },

  emitSlot: function (word, keyEvent) {
    if (this.cb.onSlot) this.cb.onSlot(this.slots, word, keyEvent);
  },

  emitGrade: function (action) {
    if (this.cb.onGrade) this.cb.onGrade(action);
  },

  // The page's overlays (library, settings) take the keys while they are open.
  blocked: function () {
    return !!(this.cb.isBlocked && this.cb.isBlocked());
  },

  stamp: function () {
    var now = performance.now();
    if (!this.firstKeyMs) this.firstKeyMs = now;
    this.lastKeyMs = now;
  },

  onKey: function (e) {
    if (!this.active || this.blocked()) return;
    if (e.ctrlKey || e.altKey || e.metaKey) return; // shortcuts are not letters
    if (e.key === 'ArrowDown' || e.key === 'ArrowRight') {
      e.preventDefault();
      this.active = false;
      this.emitGrade({ action: e.key === 'ArrowDown' ? 'known' : 'skip' });
      return;
    }
    if (e.key === 'ArrowUp') {
      e.preventDefault();
      this.emitGrade({ action: 'replay' });
      return;
    }
    if (e.key === 'ArrowLeft') {
      e.preventDefault();
      this.emitGrade({ action: 'hint' });
      return;
    }
    // Named keys (Shift, Enter, Escape, Backspace, ...) keep their default action.
    if (typeof e.key !== 'string' || e.key.length !== 1) return;
    // No default action: no input method composes text into the page.
    e.preventDefault();
    var idx = this.typed.length;
    if (idx >= this.expected.length) return;
    this.stamp();
    var given = this.given;
    this.given = '';
    var right = e.key.toLowerCase() === this.expected.charAt(idx).toLowerCase();
    if (!right && given && e.key.toLowerCase() === given.toLowerCase()) return;
    if (!right) {
      this.errorCount += 1;
      this.wrongHere += 1;
      this.slots[idx].missed = true;
      this.emitSlot(null, { idx: idx, ok: false });
      if (this.revealAfter && this.wrongHere >= this.revealAfter) {
        this.hint();
        this.given = this.expected.charAt(idx);
      }
      return;
    }
    // A key right in another case is the expected letter: "german" typed for "German" is right.
    this.typed += this.expected.charAt(idx);
    this.wrongHere = 0;
    this.slots[idx].state = 'correct';
    this.emitSlot(null, { idx: idx, ok: true });
    if (this.typed.length === this.expected.length) this.finish();
  },

  hint: function () {
    if (!this.active) return false;
    var idx = this.typed.length;
    if (idx >= this.expected.length) return false;
    this.stamp();
    this.typed += this.expected.charAt(idx);
    this.wrongHere = 0;
    this.slots[idx].state = 'correct';
    this.slots[idx].missed = true;
    this.hints += 1;
    this.emitSlot(null, { idx: idx, ok: true, hint: true });
    if (this.typed.length === this.expected.length) this.finish();
    return true;
  },

  // Time spent typing this word: its first key to its last.
  typingMs: function () {
    return this.firstKeyMs ? this.lastKeyMs - this.firstKeyMs : 0;
  },

  finish: function () {
    this.active = false;
    this.emitGrade({
      action: 'grade',
      id: this.expected,
      typed: this.typed,
      // From the first key to the last: the time before it went to reading or listening.
      elapsedMs: this.typingMs(),
      errorCount: this.errorCount,
      hints: this.hints
    });
  }
};
