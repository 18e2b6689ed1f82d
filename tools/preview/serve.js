// The page's preview in a plain browser: serves the repository over HTTP on loopback, the page
// at /frontend/index.html with the preview back-end (preview_bridge.js) put in front of the
// page's scripts, its libraries from node_modules where the page asks for them, and the
// committed word lists, parsed, and the build's command declarations under /preview/. The
// browser tests use it too.
//
//   node tools/preview/serve.js [port]    then open the address it prints
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');
const WORDS = path.join(ROOT, 'words');
const ALIASES = {
  '/frontend/vendor/read-excel-file.min.js': path.join(ROOT, 'node_modules', 'read-excel-file', 'bundle', 'read-excel-file.min.js'),
  '/frontend/vendor/uPlot.iife.min.js': path.join(ROOT, 'node_modules', 'uplot', 'dist', 'uPlot.iife.min.js'),
  '/frontend/vendor/uPlot.min.css': path.join(ROOT, 'node_modules', 'uplot', 'dist', 'uPlot.min.css'),
  '/frontend/vendor/mammoth.browser.min.js': path.join(ROOT, 'node_modules', 'mammoth', 'mammoth.browser.min.js'),
  '/frontend/vendor/pdf.min.mjs': path.join(ROOT, 'node_modules', 'pdfjs-dist', 'build', 'pdf.min.mjs'),
  '/frontend/vendor/pdf.worker.min.mjs': path.join(ROOT, 'node_modules', 'pdfjs-dist', 'build', 'pdf.worker.min.mjs'),
};
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json', '.mjs': 'text/javascript',
};
const PAGE = '/frontend/index.html';
const BRIDGE_TAG = '<script type="module" src="/tools/preview/preview_bridge.js"></script>';

// A committed list: "# name" first, then spelling, senses (pos::meaning), phrases, phonetic.
function parseWordList(text) {
  const lines = text.split(/\r?\n/);
  const heading = lines[0] && lines[0].startsWith('# ') ? lines[0].slice(2).trim() : '';
  const words = [];
  for (const line of lines) {
    if (line === '' || line.startsWith('#')) continue;
    const [spelling = '', senses = '', phrases = '', phonetic = ''] = line.split('\t');
    if (!spelling) continue;
    const sep = senses.indexOf('::');
    words.push({ id: spelling, spelling, pos: sep >= 0 ? senses.slice(0, sep) : '',
      meaning: sep >= 0 ? senses.slice(sep + 2) : senses, phrases, phonetic });
  }
  return { heading, words };
}

function books() {
  return fs.readdirSync(WORDS).filter((f) => f.endsWith('.txt')).sort().map((file) => {
    const id = path.basename(file, '.txt');
    const { heading, words } = parseWordList(fs.readFileSync(path.join(WORDS, file), 'utf8'));
    return { id, name: heading || id, total: words.length };
  });
}

function send(res, status, type, body) {
  res.writeHead(status, { 'Content-Type': type });
  res.end(body);
}

function preview(res, pathname) {
  if (pathname === '/preview/contract.json') {
    // The native side's declarations, as the build wrote them.
    const file = path.join(ROOT, 'build', 'contract.json');
    if (!fs.existsSync(file)) send(res, 404, 'text/plain', 'build/contract.json is missing: build the program first');
    else send(res, 200, TYPES['.json'], fs.readFileSync(file));
    return;
  }
  if (pathname === '/preview/books.json') {
    send(res, 200, TYPES['.json'], JSON.stringify(books()));
    return;
  }
  const id = decodeURIComponent(pathname.slice('/preview/words/'.length).replace(/\.json$/, ''));
  const known = books().some((b) => b.id === id);
  if (!pathname.startsWith('/preview/words/') || !known) {
    send(res, 404, 'text/plain', 'Not found');
    return;
  }
  const { words } = parseWordList(fs.readFileSync(path.join(WORDS, id + '.txt'), 'utf8'));
  send(res, 200, TYPES['.json'], JSON.stringify(words));
}

function startServer(port = 0) {
  const server = http.createServer((req, res) => {
    let url;
    try {
      url = new URL(req.url, 'http://localhost');
      decodeURIComponent(url.pathname);
    } catch {
      send(res, 400, 'text/plain', 'Bad request');
      return;
    }
    if (url.pathname.startsWith('/preview/')) {
      preview(res, url.pathname);
      return;
    }
    const file = ALIASES[url.pathname] || path.normalize(path.join(ROOT, decodeURIComponent(url.pathname)));
    if (!file.startsWith(ROOT + path.sep)) {
      send(res, 403, 'text/plain', 'Forbidden');
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        send(res, 404, 'text/plain', 'Not found');
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      if (url.pathname === PAGE) data = String(data).replace('<head>', '<head>\n  ' + BRIDGE_TAG);
      send(res, 200, type, data);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

module.exports = { startServer, parseWordList, ROOT };

if (require.main === module) {
  startServer(Number(process.argv[2]) || 8080).then(({ url }) => {
    console.log(`preview: ${url}${PAGE}`);
  });
}
