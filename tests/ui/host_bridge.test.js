// The host object that both desktop hosts inject (ui/host/), run in node over
// stand-ins for each web view's message channel: WebKit's script message
// handlers, whose postMessage answers with a promise, and WebView2's plain
// message channel, where replies come back as messages carrying the call's id.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const hostFile = (name) => readFileSync(new URL(`../../ui/host/${name}`, import.meta.url), 'utf8');

// Runs the bridge script as the hosts assemble it, on a stand-in window.
// Errors that handlers throw are rethrown in a microtask; they are collected
// here instead of ending the test run.
function inject(transportFile, window) {
  const thrown = [];
  const script = `(${hostFile('host_object.js')})(${hostFile(transportFile)});`;
  new Function('window', 'queueMicrotask', script)(window, (task) => {
    try {
      task();
    } catch (error) {
      thrown.push(error);
    }
  });
  return thrown;
}

// WebKitGTK: one handler a channel; each post returns a promise that the host
// resolves with the reply's JSON text or rejects with an Error whose message is
// the error value's JSON text. The host tells the page of a resize or of the
// global shortcut by calling the page's hooks.
function webkitStandIn() {
  const window = new EventTarget();
  const sent = [];
  const handler = (channel) => ({
    postMessage: (message) =>
      new Promise((resolve, reject) => {
        sent.push({ channel, message: structuredClone(message), resolve, reject });
      }),
  });
  window.webkit = {
    messageHandlers: {
      norvaneCommand: handler('norvaneCommand'),
      norvaneWindow: handler('norvaneWindow'),
      norvaneSettings: handler('norvaneSettings'),
    },
  };
  const thrown = inject('webkit_transport.js', window);
  return {
    window,
    thrown,
    sent: () => sent.map(({ channel, message }) => ({ channel, message })),
    answer: (index, value) => sent[index].resolve(JSON.stringify(value)),
    refuse: (index, value) => sent[index].reject(new Error(JSON.stringify(value))),
    rejectRaw: (index, reason) => sent[index].reject(reason),
    resize: (width, height) => window.__norvaneResized(width, height),
    summon: () => window.__norvaneSummoned(),
    status: (text) => window.__norvaneStatus(text),
    storeChanged: (what) => window.__norvaneStoreChanged(what),
    openSettings: () => window.__norvaneOpenSettings(),
  };
}

// WebView2: the page posts {id, channel, message}; the host posts back
// {id, ok, value} and the notices {resized}, {summoned}, {status} and {storeChanged}.
function messageChannelStandIn() {
  const window = new EventTarget();
  const channel = new EventTarget();
  const sent = [];
  const deliver = (data) => channel.dispatchEvent(Object.assign(new Event('message'), { data }));
  window.chrome = {
    webview: {
      postMessage: (message) => sent.push(structuredClone(message)),
      addEventListener: (type, listener) => channel.addEventListener(type, listener),
    },
  };
  const thrown = inject('message_transport.js', window);
  return {
    window,
    thrown,
    deliver,
    posted: sent,
    sent: () => sent.map(({ channel: name, message }) => ({ channel: name, message })),
    answer: (index, value) => deliver({ id: sent[index].id, ok: true, value }),
    refuse: (index, value) => deliver({ id: sent[index].id, ok: false, value }),
    resize: (width, height) => deliver({ resized: { width, height } }),
    summon: () => deliver({ summoned: true }),
    status: (text) => deliver({ status: text }),
    storeChanged: (what) => deliver({ storeChanged: what }),
    openSettings: () => deliver({ openSettings: true }),
  };
}

const transports = [
  { name: 'WebKit message handlers', make: webkitStandIn },
  { name: 'WebView2 message channel', make: messageChannelStandIn },
];

// Settles every promise chain the stand-ins started.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

for (const { name, make } of transports) {
  test(`${name}: the host object keeps the page's API`, () => {
    const bridge = make();
    const host = bridge.window.norvaneHost;
    assert.ok(Object.keys(bridge.window).includes('norvaneHost'));
    assert.deepEqual(Object.keys(host), ['invoke', 'currentWindow', 'settings', 'quit']);
    assert.deepEqual(Object.keys(host.settings), ['get', 'set']);
    assert.ok(Object.isFrozen(host.settings));
    assert.ok(Object.isFrozen(host));
    const mainWindow = host.currentWindow();
    assert.equal(mainWindow.label, 'main');
    assert.deepEqual(Object.keys(mainWindow), ['label', 'innerSize', 'setInnerSize', 'onResized']);
    assert.throws(() => {
      bridge.window.norvaneHost = {};
    });
  });

  test(`${name}: calls go out on their channel and each reply settles its own call`, async () => {
    const bridge = make();
    const host = bridge.window.norvaneHost;
    const load = host.invoke('load_memos');
    const save = host.invoke('save_memo', { payload: { title: '회의', content: '3층' } });
    const size = host.currentWindow().innerSize();
    const resize = host.currentWindow().setInnerSize(1300, 900);
    assert.deepEqual(bridge.sent(), [
      { channel: 'norvaneCommand', message: { command: 'load_memos', args: {} } },
      { channel: 'norvaneCommand', message: { command: 'save_memo', args: { payload: { title: '회의', content: '3층' } } } },
      { channel: 'norvaneWindow', message: { operation: 'innerSize' } },
      { channel: 'norvaneWindow', message: { operation: 'setInnerSize', width: 1300, height: 900 } },
    ]);
    // Answered out of order, as the host may.
    bridge.answer(3, null);
    bridge.answer(1, [{ id: 'b', title: '회의' }]);
    bridge.answer(2, { width: 1500, height: 1075 });
    bridge.answer(0, []);
    assert.deepEqual(await load, []);
    assert.deepEqual(await save, [{ id: 'b', title: '회의' }]);
    assert.deepEqual(await size, { width: 1500, height: 1075 });
    assert.equal(await resize, undefined);
  });

  test(`${name}: an error answer rejects with the error value itself`, async () => {
    const bridge = make();
    const host = bridge.window.norvaneHost;
    const cases = [
      { name: 'a message text', value: '메모를 찾을 수 없습니다.' },
      { name: 'a text that reads as JSON', value: '{"not": "an object"}' },
      { name: 'an object', value: { code: 7 } },
    ];
    for (const [index, c] of cases.entries()) {
      const call = host.invoke('delete_memo', { id: 'x' });
      bridge.refuse(index, c.value);
      await assert.rejects(call, (error) => {
        assert.deepEqual(error, c.value, c.name);
        return true;
      });
    }
    const setSize = host.currentWindow().setInnerSize(0, 0);
    bridge.refuse(cases.length, '창 크기가 올바르지 않습니다.');
    await assert.rejects(setSize, (error) => error === '창 크기가 올바르지 않습니다.');
  });

  test(`${name}: a resize reaches every listener until it stops listening`, async () => {
    const bridge = make();
    const mainWindow = bridge.window.norvaneHost.currentWindow();
    const seen = [];
    const stop = await mainWindow.onResized((size) => seen.push(['first', size]));
    await mainWindow.onResized(() => {
      throw new Error('a listener that fails');
    });
    await mainWindow.onResized((size) => seen.push(['last', size]));
    await assert.rejects(mainWindow.onResized('not a function'), (error) => error === 'onResized needs a function');

    bridge.resize(1500, 1075);
    stop();
    bridge.resize(800, 600);
    assert.deepEqual(seen, [
      ['first', { width: 1500, height: 1075 }],
      ['last', { width: 1500, height: 1075 }],
      ['last', { width: 800, height: 600 }],
    ]);
    // A failing listener stops no other, and its error is not swallowed.
    assert.deepEqual(
      bridge.thrown.map((error) => error.message),
      ['a listener that fails', 'a listener that fails'],
    );
  });

  test(`${name}: the global shortcut's notice becomes the page's summoned event`, () => {
    const bridge = make();
    let summoned = 0;
    bridge.window.addEventListener('norvane:summoned', () => {
      summoned += 1;
    });
    bridge.summon();
    bridge.summon();
    assert.equal(summoned, 2);
  });

  test(`${name}: settings and quit go out on their channels, and a refusal rejects with its text`, async () => {
    const bridge = make();
    const host = bridge.window.norvaneHost;
    const got = host.settings.get();
    const refused = host.settings.set({ shortcut: 'Ctrl+Alt+K' });
    const changed = host.settings.set({ pasteAfterCopy: true });
    const quit = host.quit();
    assert.deepEqual(bridge.sent(), [
      { channel: 'norvaneSettings', message: { operation: 'get' } },
      { channel: 'norvaneSettings', message: { operation: 'set', changes: { shortcut: 'Ctrl+Alt+K' } } },
      { channel: 'norvaneSettings', message: { operation: 'set', changes: { pasteAfterCopy: true } } },
      { channel: 'norvaneWindow', message: { operation: 'quit' } },
    ]);
    const all = { shortcut: 'Ctrl+Alt+M', closeToTray: true, startAtLogin: false, pasteAfterCopy: false };
    bridge.answer(0, all);
    bridge.refuse(1, '다른 프로그램이 이미 Ctrl+Alt+K 조합을 쓰고 있습니다.');
    bridge.answer(2, { ...all, pasteAfterCopy: true });
    bridge.answer(3, null);
    assert.deepEqual(await got, all);
    await assert.rejects(refused, (error) => error === '다른 프로그램이 이미 Ctrl+Alt+K 조합을 쓰고 있습니다.');
    assert.deepEqual(await changed, { ...all, pasteAfterCopy: true });
    assert.equal(await quit, undefined);
  });

  test(`${name}: the tray menu's settings item becomes the page's open-settings event`, () => {
    const bridge = make();
    let opened = 0;
    bridge.window.addEventListener('norvane:open-settings', () => {
      opened += 1;
    });
    bridge.openSettings();
    assert.equal(opened, 1);
  });

  test(`${name}: a status text from the host becomes the page's status event`, () => {
    const bridge = make();
    const texts = [];
    bridge.window.addEventListener('norvane:status', (event) => texts.push(event.detail));
    bridge.status('0.6.0 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요.');
    bridge.status('');
    assert.deepEqual(texts, ['0.6.0 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요.', '']);
  });

  test(`${name}: another program's change to the store becomes the page's store-changed event`, () => {
    const bridge = make();
    const told = [];
    bridge.window.addEventListener('norvane:store-changed', (event) => told.push(event.detail));
    bridge.storeChanged('memos');
    bridge.storeChanged('copies');
    assert.deepEqual(told, ['memos', 'copies']);
  });
}

test('WebKit message handlers: a rejection that carries no JSON rejects with its text', async () => {
  const bridge = webkitStandIn();
  const host = bridge.window.norvaneHost;
  const cases = [
    { name: 'an Error whose message is not JSON', reason: new Error('handler gone'), want: 'handler gone' },
    { name: 'a bare text', reason: 'closed', want: 'closed' },
  ];
  for (const [index, c] of cases.entries()) {
    const call = host.invoke('load_memos');
    bridge.rejectRaw(index, c.reason);
    await assert.rejects(call, (error) => {
      assert.equal(error, c.want, c.name);
      return true;
    });
  }
});

test('WebView2 message channel: ids count up from 1 and stray messages change nothing', async () => {
  const bridge = messageChannelStandIn();
  const host = bridge.window.norvaneHost;
  const first = host.invoke('load_memos');
  const second = host.invoke('load_memos');
  assert.deepEqual(
    bridge.posted.map((message) => message.id),
    [1, 2],
  );
  let settled = false;
  first.then(
    () => (settled = true),
    () => (settled = true),
  );
  // Not replies to a pending call: ignored.
  for (const data of [null, 'text', 42, { id: 99, ok: true, value: [] }, { id: '1', ok: true, value: [] }]) {
    bridge.deliver(data);
  }
  await settle();
  assert.equal(settled, false);

  bridge.answer(1, ['second']);
  bridge.answer(0, ['first']);
  // A second answer to a call already answered is dropped.
  bridge.answer(0, ['again']);
  assert.deepEqual(await first, ['first']);
  assert.deepEqual(await second, ['second']);
  assert.deepEqual(bridge.thrown, []);
});
