// A static file server for the web build, on the loopback address only: gzip for clients that
// take it (as any web host would), and nothing outside the folder it serves.
//   node tests/web/serve.js DIR [PORT]     (PORT 0: any free port; prints the address)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

function serve(dir, port = 0, host = '127.0.0.1') {
  const root = fs.realpathSync(dir);
  const gzipped = new Map();  // file -> compressed bytes, made once
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405).end(); return; }
    let name;
    try { name = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch { res.writeHead(400).end(); return; }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + name);
    if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    let body;
    try {
      if (fs.realpathSync(file).startsWith(root + path.sep) === false) throw new Error('outside');
      body = fs.readFileSync(file);
    } catch { res.writeHead(404).end(); return; }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(body, { level: 9 }));
      body = gzipped.get(file);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

module.exports = { serve };

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) { console.error('usage: node serve.js DIR [PORT]'); process.exit(2); }
  serve(dir, Number(port || 8080)).then((s) => console.log(`serving ${dir} on http://127.0.0.1:${s.address().port}/`));
}
