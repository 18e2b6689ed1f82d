// The library overlay: lists the books, switches to the one picked, imports a list of the
// learner's own and removes one.
var QmLibrary = (function () {
  var S = QmState;
  var $ = QmUtil.$;
  var SHORT = {
    cet4: 'CET-4', cet6: 'CET-6', gre: 'GRE', primary: '小学', middle: '初中', high: '高中',
    kaoyan: '考研', toefl: 'TOEFL', ielts: 'IELTS', gmat: 'GMAT', sat: 'SAT'
  };

  function shortOf(id, name) {
    if (SHORT[id]) return SHORT[id];
    return String(name || id || '').toUpperCase();
  }

  function showTab(label) {
    S.bookName = label;
    $('bookTab').textContent = label || '—';
  }

  // Opened with fresh counts: answers since the last opening changed them.
  function open() {
    $('library').classList.add('open');
    build();
  }
  function close() { $('library').classList.remove('open'); }

  var LEVELS = ['启蒙', '义务教育', '高考', '大学基础', '大学进阶', '深造', '留学考试'];
  // After every list of a level, known or not: the error book, then the learner's own lists.
  var LAST = ['复习', '自定义'];

  function rank(level) {
    var at = LEVELS.indexOf(level);
    if (at >= 0) return at;
    at = LAST.indexOf(level);
    return LEVELS.length + 1 + at; // -1 (any other level) lands just after the known ones
  }

  // By level, easiest first; books of other levels after them, by name.
  function byLevel(a, b) {
    var la = rank(a.level);
    var lb = rank(b.level);
    if (la !== lb) return la - lb;
    return String(a.name || a.id).localeCompare(String(b.name || b.id), 'zh-CN');
  }

  function highlight() {
    var cards = $('libGrid').querySelectorAll('.lib-card');
    for (var i = 0; i < cards.length; i++) {
      cards[i].classList.toggle('active', cards[i].dataset.id === S.bookId);
    }
  }

  function select(id, name) {
    return QmCommands.call('book.switch', { id: id }).then(function (answer) {
      if (!answer || answer.ok !== true) return;
      S.bookId = id;
      showTab(shortOf(id, name || answer.name));
      S.total = answer.total || 0;
      S.mastered = answer.mastered || 0;
      QmPractice.updatePass();
      highlight();
      close();
      return QmPractice.nextWord();
    });
  }

  // The learner's own list: a first click arms, a second within three seconds removes it (to
  // the removed folder; its records stay).
  function removeButton(id, name) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'btn ghost danger lib-remove';
    button.textContent = '移除';
    button.title = '从词库中移除（文件移到 removed 文件夹，学习记录保留）';
    var timer = null;
    button.addEventListener('click', function (e) {
      e.stopPropagation();
      if (!button.classList.contains('armed')) {
        button.classList.add('armed');
        button.textContent = '确认移除？';
        timer = setTimeout(function () {
          button.classList.remove('armed');
          button.textContent = '移除';
        }, 3000);
        return;
      }
      clearTimeout(timer);
      QmCommands.call('book.remove', { id: id }).then(function (answer) {
        if (!answer || answer.ok !== true) return;
        QmNotice.info('已移除「' + name + '」，学习记录仍然保留');
        var moved = answer.book !== S.bookId;
        if (moved) {
          S.bookId = answer.book;
          showTab(shortOf(answer.book, answer.name));
          S.total = answer.total || 0;
          S.mastered = answer.mastered || 0;
          QmPractice.updatePass();
        }
        build();
        if (moved) QmPractice.nextWord();
      });
    });
    return button;
  }

  function importCard() {
    var card = document.createElement('div');
    card.className = 'lib-card lib-import';
    card.id = 'libImport';
    [['name', '＋ 导入词库'], ['level', '自定义'], ['total', 'txt / csv，也可以把文件拖进窗口']]
      .forEach(function (part) {
        var div = document.createElement('div');
        div.className = part[0];
        div.textContent = part[1];
        card.appendChild(div);
      });
    card.addEventListener('click', function () {
      QmCommands.call('file.choose', { purpose: 'import' });
    });
    return card;
  }

  function build() {
    return QmCommands.call('book.list').then(function (books) {
      var grid = $('libGrid');
      grid.textContent = '';
      (books || []).slice().sort(byLevel).forEach(function (book) {
        var card = document.createElement('div');
        card.className = 'lib-card' + (book.id === S.bookId ? ' active' : '');
        card.dataset.id = book.id;
        var name = book.name || book.id;
        var total = book.total || 0;
        [['name', name], ['level', book.level || ''],
          ['total', '已掌握 ' + (book.mastered || 0) + ' / ' + total + ' 词']]
          .forEach(function (part) {
            var div = document.createElement('div');
            div.className = part[0];
            div.textContent = part[1];
            card.appendChild(div);
          });
        if (book.own) card.appendChild(removeButton(book.id, name));
        card.addEventListener('click', function () { select(book.id, name); });
        grid.appendChild(card);
      });
      grid.appendChild(importCard());
    });
  }

  function wire() {
    $('backBtn').addEventListener('click', open);
    $('libClose').addEventListener('click', close);
  }

  return { shortOf: shortOf, showTab: showTab, build: build, wire: wire, open: open, select: select };
})();
