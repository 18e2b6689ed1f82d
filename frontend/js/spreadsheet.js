// A spreadsheet's first sheet as rows of text. The parser (read-excel-file) is loaded the first
// time one is imported: a learner who never brings one pays nothing for it. It runs here, in
// the web view's sandbox, where a fault in it can do least harm.
let loading = null;

function parser() {
  if (window.readXlsxFile) return Promise.resolve(window.readXlsxFile);
  if (!loading) {
    loading = new Promise(function (resolve, reject) {
      const script = document.createElement('script');
      script.src = 'vendor/read-excel-file.min.js';
      script.onload = function () { resolve(window.readXlsxFile); };
      script.onerror = function () {
        loading = null;
        reject(new Error('无法载入表格读取程序'));
      };
      document.body.appendChild(script);
    });
  }
  return loading;
}

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function cellText(value) {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  return String(value);
}

// The rows of the .xlsx whose bytes come in base64; rejects with the reason in Chinese.
export function readRows(base64) {
  return parser().then(function (read) {
    return read(bytesOf(base64).buffer).then(function (sheets) {
      // Every sheet, each { sheet, data }: the list is on the first.
      const rows = (sheets[0] && sheets[0].data) || [];
      return rows.map(function (row) { return row.map(cellText); });
    }, function () {
      throw new Error('无法读取这个表格文件（.xlsx 已损坏，或不是 Excel 表格）');
    });
  });
}
