// Serving the page's files to Chromium on an http origin (so ES modules load),
// shared by the browser stories and the page benchmark.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// NORVANE_UI_ROOT serves another copy of the page (for trying a change to it).
export const uiRoot = path.resolve(process.env.NORVANE_UI_ROOT || path.join(repoRoot, 'ui'));
export const origin = 'http://norvane.localhost';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

export const LAUNCH_OPTIONS = {
  executablePath: '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
  ],
};

// Answers every request to the page's origin from ui/; anything else is refused,
// so the page never reaches the network.
export async function routeUi(context) {
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== origin) return route.abort();
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(uiRoot, '.' + rel);
    if (!file.startsWith(uiRoot + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      return route.fulfill({ status: 404, body: 'not found' });
    }
    const type = CONTENT_TYPES[path.extname(file)] || 'application/octet-stream';
    return route.fulfill({ status: 200, headers: { 'content-type': type }, body: fs.readFileSync(file) });
  });
}

