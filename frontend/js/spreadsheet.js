// A spreadsheet's first sheet as rows of text. The parser (read-excel-file) is loaded the first
// time one is imported: a learner who never brings one pays nothing for it. It runs here, in
// the web view's sandbox, where a fault in it can do least harm.
import { loadScript, bytesOf } from './vendor_loader.js';

function parser() {
  return loadScript('vendor/read-excel-file.min.js', function () { return window.readXlsxFile; }, '无法载入表格读取程序');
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
