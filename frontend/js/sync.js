// 同步: where this computer's journals go (坚果云, another WebDAV server, a carried folder),
// the password for the desktop's secret store, and how the last sync went. The sync itself runs
// in the program; when one ends, what it brought is taken in and shown.
import { $ } from './dom.js';
import { call } from './commands.js';
import { takeCounts, takeToday } from './state.js';
import * as settings from './settings.js';
import { updateStats } from './practice.js';
import * as notice from './notice.js';

const NUTSTORE = 'https://dav.jianguoyun.com/dav/';
const HELP = {
  nutstore: '账号是坚果云的登录邮箱。应用密码不是登录密码：在坚果云网页版点右上角的账户名 →「账户信息」→「安全选项」→「第三方应用管理」→「添加应用」，把生成的密码填在这里。',
  webdav: '填网盘给出的 WebDAV 地址（以 https:// 开头）、账号和应用密码；Nextcloud 在「设置 → 安全」里生成应用密码。',
};

let folder = '';  // the folder chosen, for a folder target
let shown = null; // the last status shown

export function isOpen() { return $('syncPrompt').classList.contains('open'); }

export function close() {
  $('syncPrompt').classList.remove('open');
  $('syncPassword').value = '';
}

function kindShown() {
  return $('syncKind').value;
}

function showKind() {
  const kind = kindShown();
  $('syncDav').classList.toggle('hidden', kind === 'folder');
  $('syncFolderRow').classList.toggle('hidden', kind !== 'folder');
  $('syncHelp').textContent = HELP[kind] || '';
  const address = $('syncAddress');
  address.readOnly = kind === 'nutstore';
  if (kind === 'nutstore') address.value = NUTSTORE;
  else if (address.value === NUTSTORE) address.value = '';
  $('syncFolder').textContent = folder || '（未选择）';
}

function when(seconds) {
  const d = new Date(seconds * 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' +
    pad(d.getHours()) + ':' + pad(d.getMinutes());
}

// What the learner reads of the last sync and of the password.
function describe(s) {
  if (!s.on) return '同步没有打开：进度只在这台电脑上。';
  if (s.running) return '正在同步…';
  const parts = [];
  const last = s.last || {};
  if (!last.at) parts.push('还没有同步过。');
  else if (last.ok) {
    let text = '上次同步：' + when(last.at) + '。';
    if (last.received) text += '收到 ' + last.received + ' 条练习记录' +
      (last.from && last.from.length ? '（来自' + last.from.join('、') + '）' : '') + '。';
    if (last.sent) text += '送出 ' + last.sent + ' 条。';
    if (!last.received && !last.sent) text += '没有新的记录。';
    parts.push(text);
  } else {
    parts.push('上次同步没有完成（' + when(last.at) + '）：' + (last.error || '原因不明') + '。记录都还在，下次同步会补上。');
  }
  if (last.newer && last.newer.length) {
    parts.push(last.newer.join('、') + ' 上的程序较新，它写的记录这个版本读不了：请把这台电脑的程序也更新。');
  }
  if (s.kind === 'webdav') {
    if (s.needsPassword) parts.push('请输入应用密码' + (s.secretStore ? '。' : '：这台电脑没有密码库，密码只保存到退出程序为止。'));
    else if (s.passwordKept === 'secret') parts.push('应用密码保存在系统的密码库里。');
    else parts.push('这台电脑没有密码库：应用密码只保存到退出程序为止。');
  }
  return parts.join('\n');
}

function show(s) {
  if (!s) return;
  shown = s;
  const failed = s.on && s.last && s.last.at && !s.last.ok && !s.running;
  $('syncState').textContent = describe(s);
  $('syncState').classList.toggle('failed', !!failed);
  $('syncNow').disabled = !s.on || s.running;
  $('syncOff').disabled = !s.on;
}

// The fields as the program keeps them.
function fill(s) {
  if (s.kind === 'folder') $('syncKind').value = 'folder';
  else if (s.kind === 'webdav') $('syncKind').value = s.address === NUTSTORE ? 'nutstore' : 'webdav';
  $('syncAddress').value = s.address || '';
  $('syncAccount').value = s.account || '';
  $('syncName').value = s.name || '';
  folder = s.folder || '';
  showKind();
}

// A status answer: the records and settings it brought in (if any) shown everywhere.
function take(answer) {
  if (!answer) return null;
  if (answer.changed) {
    settings.apply(answer.settings);
    takeCounts(answer);
    if (typeof answer.today === 'number') takeToday(answer.today);
    updateStats();
  }
  show(answer);
  return answer;
}

export function open() {
  $('syncPrompt').classList.add('open');
  return call('sync.status').then(function (answer) {
    if (answer) fill(answer);
    take(answer);
  });
}

function save() {
  const kind = kindShown();
  const args = kind === 'folder'
    ? { kind: 'folder', folder: folder, name: $('syncName').value }
    : { kind: 'webdav', address: $('syncAddress').value, account: $('syncAccount').value,
        password: $('syncPassword').value, name: $('syncName').value };
  $('syncState').textContent = '正在同步…';
  return call('sync.configure', args).then(function (answer) {
    if (!answer) {
      if (shown) show(shown);
      return;
    }
    $('syncPassword').value = '';
    take(answer);
  });
}

function now() {
  return call('sync.now').then(function (answer) {
    if (answer && answer.started) show(Object.assign({}, shown, { running: true }));
  });
}

function off() {
  return call('sync.off').then(function (answer) {
    if (answer) take(answer);
  });
}

// The folder from the desktop's dialog.
export function onFolder(path) {
  folder = path;
  showKind();
}

// A sync ended (started by the program, or here): what it brought in is taken now.
export function onDone(outcome) {
  return call('sync.status').then(function (answer) {
    take(answer);
    if (!answer || !answer.changed || isOpen()) return;
    const last = answer.last || {};
    if (last.received) notice.info('同步完成：收到 ' + last.received + ' 条其他电脑上的练习记录');
  }).then(function () {
    if (outcome && outcome.ok === false && outcome.error && isOpen()) show(shown);
  });
}

export function wire() {
  $('syncKind').addEventListener('change', showKind);
  $('syncChoose').addEventListener('click', function () {
    call('file.choose', { purpose: 'syncFolder' });
  });
  $('syncSave').addEventListener('click', save);
  $('syncNow').addEventListener('click', now);
  $('syncOff').addEventListener('click', off);
  $('syncClose').addEventListener('click', close);
  showKind();
}
