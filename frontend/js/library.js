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

  function open() { $('library').classList.add('open'); }
  function close() { $('library').classList.remove('open'); }

  function select(id, name) {
    return QmCommands.call('book.switch', { id: id, chapter: 1 }).then(function (answer) {
      if (!answer || answer.ok !== true) return;
      S.bookId = id;
      showTab(shortOf(id, name || answer.name));
      S.total = answer.total || 0;
      S.mastered = answer.mastered || 0;
      QmPractice.updatePass();
      close();
      return QmPractice.nextWord();
    });
  }

  function build() {
    return QmCommands.call('book.list').then(function (books) {
      var grid = $('libGrid');
      grid.textContent = '';
      (books || []).forEach(function (book) {
        var card = document.createElement('div');
        card.className = 'lib-card' + (book.id === S.bookId ? ' active' : '');
        var name = book.name || book.id;
        [['name', name], ['level', book.level || ''], ['total', (book.total || 0) + ' 词']]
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
