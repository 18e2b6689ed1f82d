// Serves the repository root over HTTP on a free loopback port, as a developer's static server
// would: the page at /frontend/index.html and the word lists at /words/. three.js and uPlot are
// served from node_modules at the paths the page asks for: nothing is copied into the source tree.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const ALIASES = {
  '/frontend/vendor/three.min.js': path.join(ROOT, 'node_modules', 'three', 'build', 'three.min.js'),
  '/frontend/vendor/uPlot.iife.min.js': path.join(ROOT, 'node_modules', 'uplot', 'dist', 'uPlot.iife.min.js'),
  '/frontend/vendor/uPlot.min.css': path.join(ROOT, 'node_modules', 'uplot', 'dist', 'uPlot.min.css'),
};
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'application/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
};

function startServer() {
  const server = http.createServer((req, res) => {
    let file;
    try {
      const url = new URL(req.url, 'http://localhost');
      file = ALIASES[url.pathname] || path.normalize(path.join(ROOT, decodeURIComponent(url.pathname)));
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (!file.startsWith(ROOT + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

module.exports = { startServer, ROOT };
