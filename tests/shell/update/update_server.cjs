// A loopback HTTPS update server for the updater's tests.
//
//   node update_server.cjs <certificate.pem> <key.pem> <routes.json>
//
// Prints the port it listens on (127.0.0.1) as one line. Every request reads
// routes.json afresh, so a test changes the server's answers by rewriting it.
// A route maps a path to one answer:
//   {"status": 204}                                   status only
//   {"status": 200, "body": "..."} / {"file": "..."}  a body given inline or from a file
//   {"redirect": "<url>"}                             302 to <url>
//   {"stall": true, "body": "..."}                    send the start, then nothing, forever
//   {"truncate": true, "file": "..."}                 announce the whole file, send half, hang up
//   {"endless": true}                                 a chunked body that never ends
// Unknown paths get 404.
'use strict';

const fs = require('node:fs');
const https = require('node:https');

const [certFile, keyFile, routesFile] = process.argv.slice(2);

function bodyOf(route) {
  if (route.file !== undefined) return fs.readFileSync(route.file);
  return Buffer.from(route.body ?? '', 'utf8');
}

function answer(route, req, res) {
  if (route.redirect !== undefined) {
    res.writeHead(302, { Location: route.redirect });
    res.end();
    return;
  }
  if (route.stall) {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    res.write(bodyOf(route));
    return; // never ends; the client gives up
  }
  if (route.truncate) {
    const body = bodyOf(route);
    res.writeHead(200, { 'Content-Length': body.length });
    res.write(body.subarray(0, Math.floor(body.length / 2)), () => {
      setTimeout(() => req.socket.destroy(), 50);
    });
    return;
  }
  if (route.endless) {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    const chunk = Buffer.alloc(64 * 1024, 0x61);
    const pump = () => {
      while (!res.destroyed && res.write(chunk)) {}
      if (!res.destroyed) res.once('drain', pump);
    };
    res.on('close', () => res.removeAllListeners('drain'));
    pump();
    return;
  }
  const status = route.status ?? 200;
  if (status === 204) {
    res.writeHead(204);
    res.end();
    return;
  }
  const body = bodyOf(route);
  res.writeHead(status, { 'Content-Length': body.length, 'Content-Type': 'application/json' });
  res.end(body);
}

const server = https.createServer(
  { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) },
  (req, res) => {
    let routes = {};
    try {
      routes = JSON.parse(fs.readFileSync(routesFile, 'utf8'));
    } catch {
      routes = {};
    }
    const path = new URL(req.url, 'https://127.0.0.1').pathname;
    const route = routes[path];
    if (route === undefined) {
      res.writeHead(404, { 'Content-Length': 9 });
      res.end('not found');
      return;
    }
    answer(route, req, res);
  },
);
server.on('clientError', (_err, socket) => socket.destroy());
// Ends with the test that started it, even when that test dies without stopping it.
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) process.exit(0);
}, 500).unref();

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
