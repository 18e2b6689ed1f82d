// What an imported list will hold, shown before it is written: its first words as they will be
// practised, the columns found, the encoding, and each skipped line with why. The learner
// imports or cancels.
import { $, textElement } from './dom.js';
import { call } from './commands.js';
import * as notice from './notice.js';
import * as senses from './senses.js';
import { readRows } from './spreadsheet.js';
import { readDocument } from './documents.js';

let pending = null; // { path, rows, fields, confirm } while the preview is open

// What a flashcard package's field may be taken for.
const ROLES = [['word', '单词'], ['meaning', '释义'], ['phonetic', '音标'], ['example', '例句'],
  ['pos', '词性'], ['none', '不导入']];

export function isOpen() { return $('importPreview').classList.contains('open'); }

export function close() {
  pending = null;
  $('importPreview').classList.remove('open');
}

// What the page reads itself, by the kind the native side found.
const READERS = {
  xlsx: readRows,
  docx: function (bytes) { return readDocument('docx', bytes); },
  pdf: function (bytes) { return readDocument('pdf', bytes); }
};

// The kinds of file the page names in the preview rather than an encoding.
export const KIND_NAMES = { xlsx: 'Excel 表格', docx: 'Word 文档', pdf: 'PDF 文档', apkg: 'Anki 卡片包', pack: '发音包' };

// The preview's answer, and the rows of a spreadsheet or document (the native side sends its
// bytes for the page to read, then reads the rows as it reads any list).
function read(path, fields) {
  return call('book.preview', fields ? { path: path, fields: fields } : { path: path }).then(function (answer) {
    if (!answer || typeof answer.sheet !== 'string') return { answer: answer, rows: null };
    const reader = READERS[answer.kind || 'xlsx'];
    if (!reader) {
      notice.error('不认识的文件种类：' + answer.kind);
      return { answer: null, rows: null };
    }
    return reader(answer.sheet).then(function (rows) {
      return call('book.preview', { path: path, rows: rows }).then(function (again) {
        return { answer: again, rows: rows };
      });
    }, function (failure) {
      notice.error(failure.message);
      return { answer: null, rows: null };
    });
  });
}

// Reads the list and shows it; `confirm(path, rows)` imports it when the learner says so.
export function show(path, confirm, fields) {
  return read(path, fields).then(function (got) {
    const answer = got.answer;
    if (!answer || !Array.isArray(answer.rows)) return;
    pending = { path: path, rows: got.rows, fields: fields || null, confirm: confirm };
    render(answer);
    $('importPreview').classList.add('open');
  });
}

// A package's fields, each with a choice of what it is taken for; a choice previews anew.
function renderFields(fields) {
  const box = $('previewFields');
  box.textContent = '';
  box.classList.toggle('hidden', !Array.isArray(fields));
  if (!Array.isArray(fields)) return;
  fields.forEach(function (field) {
    const label = document.createElement('label');
    label.appendChild(textElement('span', field.name));
    if (field.sample) label.appendChild(textElement('span', field.sample, 'pv-sample'));
    const select = document.createElement('select');
    ROLES.forEach(function ([role, name]) {
      const option = textElement('option', name);
      option.value = role;
      select.appendChild(option);
    });
    select.value = field.role;
    select.addEventListener('change', function () {
      const chosen = Array.from(box.querySelectorAll('select'), function (s) { return s.value; });
      if (pending) show(pending.path, pending.confirm, chosen);
    });
    label.appendChild(select);
    box.appendChild(label);
  });
}

function render(answer) {
  // A pronunciation pack: recordings for the words of any list, the open one's shown.
  const pack = answer.pack === true;
  $('previewTitle').textContent = (pack ? '导入发音包「' : '导入「') + answer.name + '」';
  const facts = pack
    ? ['共 ' + answer.total + ' 个单词录音', KIND_NAMES.pack, '其中 ' + answer.covered + ' 个是「' + answer.book + '」里的词',
      '导入后是一套录音：' + answer.voice]
    : ['共 ' + answer.total + ' 个词', KIND_NAMES[answer.encoding] || '按 ' + answer.encoding + ' 编码读取',
      '列：' + answer.columns.join('、')];
  $('previewSummary').textContent = facts.join(' · ');
  renderFields(answer.fields);
  const filled = [];
  if (answer.filled) filled.push(answer.filled + ' 个释义');
  if (answer.phonetics) filled.push(answer.phonetics + ' 个音标');
  $('previewFilled').textContent = (filled.length ? filled.join('和') + '取自内置词库' : '') +
    (answer.otherNotes ? (filled.length ? '；' : '') + '另有 ' + answer.otherNotes + ' 条其他笔记类型的笔记不导入' : '') +
    // Several decks: a list of each.
    (answer.decks ? (filled.length || answer.otherNotes ? '；' : '') + '按牌组分成 ' + answer.decks.length + ' 个词库：' +
      answer.decks.map(function (d) { return '「' + d.name + '」' + d.notes + ' 个'; }).join('、') : '');
  $('previewExists').classList.toggle('hidden', !answer.exists);

  const hasExample = answer.rows.some(function (w) { return w.example; });
  const table = $('previewRows');
  table.textContent = '';
  const head = document.createElement('tr');
  ['单词', '音标', '释义'].concat(hasExample ? ['例句'] : []).forEach(function (name) {
    head.appendChild(textElement('th', name));
  });
  table.appendChild(head);
  answer.rows.forEach(function (w) {
    const tr = document.createElement('tr');
    tr.appendChild(textElement('td', w.spelling, 'pv-spelling'));
    tr.appendChild(textElement('td', w.phonetic || '', 'pv-phonetic'));
    tr.appendChild(textElement('td', senses.oneLine(w.pos, w.meaning)));
    if (hasExample) tr.appendChild(textElement('td', String(w.example || '').split('\u00a6').join(' / ')));
    table.appendChild(tr);
  });
  const shown = pack ? answer.covered : answer.total;
  if (shown > answer.rows.length) {
    const more = document.createElement('tr');
    const td = textElement('td', '……还有 ' + (shown - answer.rows.length) + ' 个词', 'more');
    td.colSpan = hasExample ? 4 : 3;
    more.appendChild(td);
    table.appendChild(more);
  }

  const list = $('previewSkippedList');
  list.textContent = '';
  answer.skippedLines.forEach(function (line) {
    const li = document.createElement('li');
    li.textContent = '第 ' + line.line + ' 行：' + line.text + ' —— ' + line.why;
    list.appendChild(li);
  });
  if (answer.skipped > answer.skippedLines.length) {
    list.appendChild(textElement('li', '……共跳过 ' + answer.skipped + ' 行'));
  }
  // A few odd lines may stay folded; more than a tenth of the file is something to see.
  const many = answer.skipped * 10 > answer.total + answer.skipped;
  list.classList.toggle('hidden', !many);
  $('previewSkipped').classList.toggle('hidden', !answer.skipped);
  $('previewSkippedCount').textContent = pack ? '有 ' + answer.skipped + ' 个文件不是单词录音'
    : '有 ' + answer.skipped + ' 行没有导入';
  $('previewSkippedShow').textContent = many ? '收起' : '查看是哪些行';
  $('previewSkippedShow').classList.toggle('hidden', pack);
}

function toggleSkipped() {
  const hidden = $('previewSkippedList').classList.toggle('hidden');
  $('previewSkippedShow').textContent = hidden ? '查看是哪些行' : '收起';
}

function accept() {
  const chosen = pending;
  close();
  if (chosen) return chosen.confirm(chosen.path, chosen.rows, chosen.fields);
}

export function wire() {
  $('previewImport').addEventListener('click', accept);
  $('previewCancel').addEventListener('click', close);
  $('previewSkippedShow').addEventListener('click', toggleSkipped);
}
