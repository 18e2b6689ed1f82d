// A Word document's or a PDF's text as rows for the list reader: a paragraph or a list item is
// a row of one cell (cut at its tabs), a table's row is its cells. The parsers (mammoth for
// .docx, pdf.js for PDF) load the first time one is imported and run in the web view's
// sandbox, pdf.js in a worker of its own; a file they fail on is refused, the page goes on.
import { loadScript, bytesOf } from './vendor_loader.js';

const MAX_PDF_PAGES = 300;
const PDF_SECONDS = 60;

const UNREADABLE_DOCX = '无法读取这个文档（.docx 已损坏，或不是 Word 文档）';
const UNREADABLE_PDF = '无法读取这个 PDF 文件（已损坏，或不是 PDF）';

// ---- .docx ----

// Text of an element with its line breaks kept.
function textOf(element) {
  let text = '';
  element.childNodes.forEach(function (node) {
    if (node.nodeType === 3) text += node.nodeValue;
    else if (node.nodeName === 'BR') text += '\n';
    else if (node.nodeName !== 'OL' && node.nodeName !== 'UL' && node.nodeName !== 'TABLE') text += textOf(node);
  });
  return text;
}

function paragraphRows(text, rows) {
  text.split('\n').forEach(function (line) {
    if (line.trim()) rows.push(line.split('\t'));
  });
}

function walk(parent, rows) {
  parent.childNodes.forEach(function (node) {
    if (node.nodeType !== 1) return;
    if (node.nodeName === 'TABLE') {
      node.querySelectorAll('tr').forEach(function (tr) {
        const cells = [...tr.children].map(function (td) {
          return [...td.querySelectorAll('p')].map(textOf).join('\n') || textOf(td);
        });
        if (cells.some(function (c) { return c.trim(); })) rows.push(cells);
      });
      return;
    }
    if (/^(P|H[1-6]|LI)$/.test(node.nodeName)) paragraphRows(textOf(node), rows);
    walk(node, rows);
  });
}

function docxRows(bytes) {
  return loadScript('vendor/mammoth.browser.min.js', function () { return window.mammoth; }, '无法载入 Word 文档读取程序')
    .then(function (mammoth) {
      // Pictures are left out before the page sees the file: none is read here.
      const noImages = mammoth.images.imgElement(function () { return Promise.resolve({}); });
      return mammoth.convertToHtml({ arrayBuffer: bytes.buffer }, { convertImage: noImages });
    })
    .then(function (result) {
      // An inert document: nothing in it runs or loads.
      const doc = new DOMParser().parseFromString('<body>' + result.value + '</body>', 'text/html');
      const rows = [];
      walk(doc.body, rows);
      return rows;
    }, function (failure) {
      if (failure && failure.message === '无法载入 Word 文档读取程序') throw failure;
      throw new Error(UNREADABLE_DOCX);
    });
}

// ---- PDF ----

let pdfjs = null;

function pdfLibrary() {
  if (!pdfjs) {
    pdfjs = import('../vendor/pdf.min.mjs').then(function (lib) {
      lib.GlobalWorkerOptions.workerSrc = new URL('vendor/pdf.worker.min.mjs', document.baseURI).href;
      return lib;
    }, function () {
      pdfjs = null;
      throw new Error('无法载入 PDF 读取程序');
    });
  }
  return pdfjs;
}

// The page's text items as visual lines, top to bottom, each item placed by x.
function visualLines(items) {
  const lines = [];
  items.forEach(function (item) {
    if (!item.str || !item.str.trim()) return;
    const x = item.transform[4];
    const y = item.transform[5];
    const size = Math.hypot(item.transform[2], item.transform[3]) || item.height || 10;
    let line = lines.find(function (l) { return Math.abs(l.y - y) < Math.min(l.size, size) * 0.5; });
    if (!line) {
      line = { y: y, size: size, items: [] };
      lines.push(line);
    }
    line.items.push({ x: x, end: x + item.width, str: item.str, size: size });
  });
  lines.sort(function (a, b) { return b.y - a.y; });
  lines.forEach(function (l) { l.items.sort(function (a, b) { return a.x - b.x; }); });
  return lines;
}

// A line's pieces where the gap between items is wider than a couple of letters: a table's
// cells, or the entries of side-by-side columns.
function segments(line) {
  const out = [];
  let current = null;
  line.items.forEach(function (item) {
    const gap = current ? item.x - current.end : 0;
    if (!current || gap > item.size * 1.5) {
      current = { x: item.x, end: item.end, text: item.str };
      out.push(current);
      return;
    }
    if (gap > item.size * 0.15 && !/\s$/.test(current.text) && !/^\s/.test(item.str)) current.text += ' ';
    current.text += item.str;
    current.end = Math.max(current.end, item.end);
  });
  return out.map(function (s) { return s.text.trim(); });
}

const HAN = /[\u3400-\u9fff]/;

// A word with its meaning: Latin letters, then Chinese.
function isEntry(text) {
  const han = text.search(HAN);
  return han > 0 && /[A-Za-z]/.test(text.slice(0, han));
}

// One page's rows. Where every piece of a line is a whole entry, the page is set in columns:
// each column is read top to bottom before the next, as the page is read.
function pageRows(items) {
  const columns = [[]];
  visualLines(items).forEach(function (line) {
    const pieces = segments(line);
    if (pieces.length > 1 && pieces.every(isEntry)) {
      pieces.forEach(function (piece, i) {
        while (columns.length <= i) columns.push([]);
        columns[i].push([piece]);
      });
    } else {
      columns[0].push(pieces.length > 1 ? pieces : [pieces.join(' ')]);
    }
  });
  return [].concat.apply([], columns);
}

function withTimeLimit(promise, task) {
  let timer = null;
  const limit = new Promise(function (resolve, reject) {
    timer = setTimeout(function () {
      task.destroy();
      reject(new Error('这个 PDF 读取太久，不像一份词表：请另存为 .txt 再导入'));
    }, PDF_SECONDS * 1000);
  });
  return Promise.race([promise, limit]).finally(function () { clearTimeout(timer); });
}

function pdfRows(bytes) {
  return pdfLibrary().then(function (lib) {
    const task = lib.getDocument({
      data: bytes,
      cMapUrl: new URL('vendor/cmaps/', document.baseURI).href,
      cMapPacked: true,
      disableFontFace: true,
      useSystemFonts: false,
      enableXfa: false,
      useWasm: false,
      stopAtErrors: false
    });
    const read = task.promise.then(function (pdf) {
      if (pdf.numPages > MAX_PDF_PAGES) {
        throw new Error('这个 PDF 超过 ' + MAX_PDF_PAGES + ' 页，不像一份词表：请只导出词表那几页');
      }
      const rows = [];
      let letters = 0;
      let page = Promise.resolve();
      for (let n = 1; n <= pdf.numPages; n += 1) {
        page = page.then(function () { return pdf.getPage(n); })
          .then(function (p) { return p.getTextContent(); })
          .then(function (content) {
            content.items.forEach(function (item) { letters += (item.str || '').trim().length; });
            pageRows(content.items).forEach(function (row) { rows.push(row); });
          });
      }
      return page.then(function () {
        if (!letters) {
          throw new Error('这个 PDF 里没有文字，只有图片（可能是扫描件）：请找一份能选中文字的版本，或把词表打成文本再导入');
        }
        return rows;
      });
    }, function (failure) {
      if (failure && failure.name === 'PasswordException') throw new Error('这个 PDF 设了密码：请先去掉密码再导入');
      throw new Error(UNREADABLE_PDF);
    });
    return withTimeLimit(read, task).catch(function (failure) {
      throw failure && HAN.test(failure.message) ? failure : new Error(UNREADABLE_PDF);
    }).finally(function () { task.destroy(); });
  });
}

// The rows of the document whose bytes come in base64; rejects with the reason in Chinese.
export function readDocument(kind, base64) {
  const bytes = bytesOf(base64);
  if (kind === 'docx') return docxRows(bytes);
  if (kind === 'pdf') return pdfRows(bytes);
  return Promise.reject(new Error('不认识的文件种类：' + kind));
}
