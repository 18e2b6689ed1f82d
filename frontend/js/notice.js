// Messages to the learner: a short one that fades (a command that failed), and the lasting
// warning while progress cannot be saved.
var QmNotice = (function () {
  var timer = null;

  function el(id) { return document.getElementById(id); }

  function error(text) {
    var box = el('noticeToast');
    if (!box) return;
    // The bridge prefixes exceptions; the learner needs the reason only.
    box.textContent = '操作失败：' + String(text).replace(/^Exception: /, '');
    box.classList.add('open');
    clearTimeout(timer);
    timer = setTimeout(function () { box.classList.remove('open'); }, 4000);
  }

  function unsaved(reason) {
    var bar = el('saveWarning');
    if (!bar) return;
    bar.textContent = '进度未能保存' + (reason ? '：' + reason : '');
    bar.classList.add('open');
  }

  function saved() {
    var bar = el('saveWarning');
    if (bar) bar.classList.remove('open');
  }

  return { error: error, unsaved: unsaved, saved: saved };
})();
