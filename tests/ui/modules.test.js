// The page's modules import one way: pure modules (no DOM, no host) <- the
// bridge <- the state <- the views <- the actions <- app.js. Run in node over
// the files themselves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { uiRoot } from './serve.js';

const assets = path.join(uiRoot, 'assets');
const LAYERS = ['pure', 'bridge', 'state', 'views', 'page', 'actions', 'keyboard', 'entry'];
const LAYER_OF = {
  'text.js': 'pure', 'search.js': 'pure', 'layout.js': 'pure', 'keys.js': 'pure', 'order.js': 'pure',
  'preferences.js': 'pure', 'palette.js': 'pure', 'markup.js': 'pure', 'shortcut.js': 'pure', 'change_set.js': 'pure',
  'bridge.js': 'bridge',
  'state.js': 'state',
  'dom.js': 'views', 'board_view.js': 'views', 'status_view.js': 'views', 'bottom_bar_view.js': 'views', 'conflict_bar_view.js': 'views', 'editor_view.js': 'views',
  'settings_view.js': 'views',
  'page_view.js': 'page',
  'actions.js': 'actions',
  'keyboard.js': 'keyboard',
  'app.js': 'entry',
};

const modules = fs.readdirSync(assets).filter((name) => name.endsWith('.js'));
const source = (name) => fs.readFileSync(path.join(assets, name), 'utf8');
const importsOf = (name) => [...source(name).matchAll(/^import\s[^;]*?from\s+'\.\/([^']+)';/gms)].map((m) => m[1]);

test('every module of the page has its place among the layers', () => {
  assert.deepEqual(modules.filter((name) => !(name in LAYER_OF)), []);
});

test('imports run from a layer to the same or a lower one', async (t) => {
  for (const name of modules) {
    await t.test(name, () => {
      const rank = LAYERS.indexOf(LAYER_OF[name]);
      const upward = importsOf(name).filter((target) => LAYERS.indexOf(LAYER_OF[target]) > rank);
      assert.deepEqual(upward, [], `${name} (${LAYER_OF[name]}) imports from above`);
    });
  }
});

test('pure modules touch no document, window, storage or host', async (t) => {
  for (const name of modules.filter((m) => LAYER_OF[m] === 'pure')) {
    await t.test(name, () => {
      const code = source(name).replace(/\/\/.*$/gm, '').replace(/'[^'\n]*'/g, "''");
      assert.deepEqual(code.match(/\b(document|window|globalThis|localStorage|norvaneHost)\b/g), null);
    });
  }
});

test('only the bridge reaches the host object', () => {
  assert.deepEqual(modules.filter((name) => source(name).includes('norvaneHost')), ['bridge.js']);
});

test('index.html preloads exactly the modules app.js reaches', () => {
  const reached = new Set();
  const visit = (name) => {
    for (const target of importsOf(name)) {
      if (!reached.has(target)) {
        reached.add(target);
        visit(target);
      }
    }
  };
  visit('app.js');
  const html = fs.readFileSync(path.join(uiRoot, 'index.html'), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="assets\/([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(preloaded.sort(), [...reached].sort());
  assert.deepEqual(modules.filter((name) => name !== 'app.js' && !reached.has(name)), [], 'no module is left unused');
});
