// Messages to the learner: a short one that fades (a command that failed, or what an import or
// a backup came to), and the lasting warning while progress cannot be saved.
var timer = null;

function el(id) { return document.getElementById(id); }

function show(text, ms) {
  var box = el('noticeToast');
  if (!box) return;
  box.textContent = text;
  box.classList.add('open');
  clearTimeout(timer);
  timer = setTimeout(function () { box.classList.remove('open'); }, ms);
}

function error(text) {
  // The bridge prefixes exceptions; the learner needs the reason only.
  show('操作失败：' + String(text), 4000);
}

// What a longer operation came to (an import, a backup).
function info(text) { show(String(text), 5000); }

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

export { error, info, unsaved, saved };
