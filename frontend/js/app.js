// Start-up: the typing judge, then the answers to "boot" and the first word (asked by
// start_requests.js), then each part wires its own controls; the tutor, the first start's
// questions, the files and the tone context come after the first word is painted.
import { $ } from './dom.js';
import { state, setPhase, takeDefaults, takeFirstStart, takeToday } from './state.js';
import * as contract from './contract.js';
import { call } from './commands.js';
import { listen } from './bridge.js';
import * as notice from './notice.js';
import { typing } from './typing.js';
import { audio } from './audio.js';
import { applyBook, ERROR_BOOK } from './book.js';
import * as practice from './practice.js';
import * as library from './library.js';
import * as settings from './settings.js';
import * as stats from './stats.js';
import * as undo from './undo.js';
import * as errors from './errors.js';
import { booted, firstWord } from './start_requests.js';

function applyBoot(boot) {
  if (!boot || typeof boot !== 'object') return;
  applyBook(boot.book, boot.bookName || boot.book, boot);
  takeFirstStart(boot.firstStart);
  takeToday(boot.today);
  // One being upgraded is there in a moment: nothing is missing to say.
  if (boot.history && boot.history.available === false && !boot.history.preparing) {
    notice.info('学习记录暂不可用，练习和进度照常保存（' + (boot.history.error || '') + '）');
  }
  if (typeof boot.progressNotice === 'string' && boot.progressNotice) notice.info(boot.progressNotice);
  settings.showVersion(boot.version);
  settings.apply(boot.settings);
}

// What the first word does not need is fetched once it is painted: fetched with the rest, these
// modules held it back. Null until they have arrived, and the promise's answer is null if they
// cannot.
let later = null;
let laterLoading = null;
let laterFailed = false;
function laterParts() {
  if (!laterLoading) {
    laterLoading = Promise.all([import('./avatar.js'), import('./welcome.js'), import('./files.js')])
      .then(function ([avatar, welcome, files]) {
        welcome.wire();
        files.wire();
        later = { avatar, welcome, files };
        return later;
      }, function (e) {
        // Only a damaged build lacks its own modules; the practice goes on without them.
        notice.error('部分功能未能加载（' + (e && e.message ? e.message : e) + '）');
        laterFailed = true;
        return null;
      });
  }
  return laterLoading;
}

// Runs `use` with those modules once they are here; not at all if they cannot load.
function withLater(use) {
  laterParts().then(function (parts) { if (parts) use(parts); });
}

// Drawn after the first word is on screen: the learner can type meanwhile; not drawn under the
// panels that cover it. Without a 2D canvas the page runs without its tutor.
function startAvatar(avatar) {
  const tutor = avatar.create($('avatarCanvas'), function () {
    return library.isOpen() || stats.isOpen() || errors.isOpen();
  });
  if (tutor) practice.useAvatar(tutor);
  else $('avatarCanvas').classList.add('hidden');
}

// After 10 s without a key or a click the caret stops blinking and stays lit, as the
// desktop's own text fields do: a blinking caret repaints the blurred frame behind it, which
// costs a core in software rendering while the learner only thinks. While keys come it stays
// lit too, and blinks again a moment after the last: a blink's frame in the way of a key's
// held that letter back a frame.
function restWhenIdle() {
  const REST_MS = 10000;
  const KEYING_MS = 600;
  let timer = null;
  let keying = null;
  function active() {
    document.body.classList.remove('resting');
    clearTimeout(timer);
    timer = setTimeout(function () { document.body.classList.add('resting'); }, REST_MS);
  }
  function keyed() {
    active();
    document.body.classList.add('keying');
    clearTimeout(keying);
    keying = setTimeout(function () { document.body.classList.remove('keying'); }, KEYING_MS);
  }
  document.addEventListener('keydown', keyed, true);
  document.addEventListener('pointerdown', active, true);
  active();
}

// A first start's questions are on their way until those modules arrive: a key meanwhile would
// go into the word they are about to cover.
function overlayOpen() {
  if (later === null && state.firstStart && !laterFailed) return true;
  return library.isOpen() || settings.isOpen() || stats.isOpen() || errors.isOpen() ||
    (later !== null && (later.files.isOpen() || later.welcome.isOpen()));
}

// Escape closes what is open and nothing else; clicked buttons never keep the keyboard, so
// Enter or Space cannot click them again behind the learner's back.
function wireKeyboard() {
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape') return;
    settings.close();
    library.close();
    stats.close();
    errors.close();
    if (later === null) return;
    if (later.files.isOpen()) later.files.cancel();
    later.welcome.close();
  });
  document.addEventListener('mousedown', function (e) {
    const button = e.target.closest && e.target.closest('button');
    if (button) e.preventDefault();
  });
  document.addEventListener('click', function (e) {
    const button = e.target.closest && e.target.closest('button');
    if (button) button.blur();
  });
}

const SLOW_START_MS = 500;
const FIRST_SOUND_MS = 500;

function showFrame() {
  document.documentElement.classList.remove('booting');
}

function start() {
  typing.init({ onSlot: practice.onSlot, onGrade: practice.onGrade, isBlocked: overlayOpen });
  wireKeyboard();
  restWhenIdle();
  // The frame appears with the answers; a start slow to answer (or failing) shows it with its
  // placeholders meanwhile.
  setTimeout(showFrame, SLOW_START_MS);
  // Laid out now, while the answers are on their way; they would otherwise wait behind it.
  document.body.getBoundingClientRect();
  return booted
    .then(function (boot) {
      showFrame();
      // A boot that failed has said why; one whose declarations this page does not know
      // stops here, before anything is shown or sent as the page would guess it.
      const unknown = boot ? contract.take(boot.contract, settings.controlFor) : [];
      if (unknown.length) {
        notice.error('页面与程序的版本不一致，无法开始练习：' + unknown.join('；'));
        setPhase('refused');
        return false;
      }
      if (boot) takeDefaults(contract.settings());
      applyBoot(boot);
      practice.updateStats();
      return practice.nextWord(firstWord).then(function () { return true; });
    })
    .then(function (started) {
      if (!started) return;
      // The next frame paints the first word; a task after it runs once it is painted.
      requestAnimationFrame(function () {
        setTimeout(function () {
          call('boot.shown');
          practice.holdTypeCard();
          // A first word said as it appears is heard first: the modules and lists asked for
          // below would hold its audio back behind them.
          audio.settled(FIRST_SOUND_MS).then(function () {
            // A first start's questions come over the word after it: drawn with it, they held
            // the first word back. They bring the library's list (every list read
            // for its learned words); otherwise it is asked now, unless opening the library
            // asked already.
            withLater(function (parts) {
              startAvatar(parts.avatar);
              if (state.firstStart) parts.welcome.open();
            });
            if (!state.firstStart && !library.isOpen()) library.build();
          });
          // Ready before the first key, which would otherwise wait for it.
          if (state.sound) setTimeout(function () { audio.context(); }, 1000);
        }, 0);
      });
      library.wire();
      practice.useLibrary({
        open: library.open,
        openErrorBook: function () { return library.select(ERROR_BOOK, ERROR_BOOK); },
      });
      practice.wire();
      settings.wire();
      stats.wire();
      errors.wire(library.select);
      undo.wire(practice.askAgain, overlayOpen);
      // A file chosen or dropped may come before the module that takes it has arrived.
      listen('file.chosen', function (data) {
        withLater(function (parts) { parts.files.onChosen(data); });
      });
      listen('file-dropped', function (data) {
        withLater(function (parts) { parts.files.onDropped(data); });
      });
      // 打印听写单, from the settings (the open list) or the error book.
      $('setPrint').addEventListener('click', function () {
        settings.close();
        withLater(function (parts) { parts.files.openPrint('book'); });
      });
      $('errorsPrint').addEventListener('click', function () {
        errors.close();
        withLater(function (parts) { parts.files.openPrint('errors'); });
      });
      $('setSync').addEventListener('click', function () {
        settings.close();
        withLater(function (parts) { parts.files.openSync(); });
      });
      // A sync the program ran by itself may bring in what the other computers did.
      listen('sync.done', function (data) {
        withLater(function (parts) { parts.files.onSynced(data); });
      });
      $('setWelcome').addEventListener('click', function () {
        settings.close();
        withLater(function (parts) { parts.welcome.open(); });
      });
    });
}

// The clock ticks only while the page can be seen: a minimised or hidden window wakes
// nothing, and the clock reads the time again when it is shown.
let ticking = null;
function tickWhileVisible() {
  if (document.hidden) {
    if (ticking !== null) clearInterval(ticking);
    ticking = null;
  } else if (ticking === null) {
    ticking = setInterval(practice.tickTimer, 250);
    practice.tickTimer();
  }
}

document.addEventListener('visibilitychange', tickWhileVisible);
tickWhileVisible();
// A module runs after the document is parsed.
start();
