// The library overlay: lists the books and switches to the one picked.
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

  // By level, easiest first; books of other levels after them, by name.
  function byLevel(a, b) {
    var la = LEVELS.indexOf(a.level);
    var lb = LEVELS.indexOf(b.level);
    if (la < 0) la = LEVELS.length;
    if (lb < 0) lb = LEVELS.length;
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
    return QmCommands.call('book.switch', { id: id, chapter: 1 }).then(function (answer) {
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
        card.addEventListener('click', function () { select(book.id, name); });
        grid.appendChild(card);
      });
    });
  }

  function wire() {
    $('backBtn').addEventListener('click', open);
    $('libClose').addEventListener('click', close);
  }

  return { shortOf: shortOf, showTab: showTab, build: build, wire: wire };
})();
