// The host object's transport over a plain message channel (one message each
// way, no reply of its own), as WebView2 offers with window.chrome.webview.
// The page posts `{id, channel, message}`; the host answers with
// `{id, ok, value}`, tells of a resize with `{resized: {width, height}}` and
// of the window brought to the front by the global shortcut with
// `{summoned: true}`, hands it a status-bar text with `{status: text}` and
// tells of another program's change to the store's folder with
// `{storeChanged: 'memos' | 'copies'}` and asks it to open its settings panel
// with `{openSettings: true}`. Ids are a counter, so each answer finds its call
// whatever the order the answers come in.
(function messageTransport(notices) {
  'use strict';
  const webview = window.chrome.webview;
  const pending = new Map();
  let nextId = 1;
  webview.addEventListener('message', (event) => {
    const reply = event.data;
    if (reply === null || typeof reply !== 'object') {
      return;
    }
    if (reply.resized) {
      notices.resized(reply.resized.width, reply.resized.height);
      return;
    }
    if (reply.summoned) {
      notices.summoned();
      return;
    }
    if (reply.openSettings) {
      notices.openSettings();
      return;
    }
    if (typeof reply.status === 'string') {
      notices.status(reply.status);
      return;
    }
    if (typeof reply.storeChanged === 'string') {
      notices.storeChanged(reply.storeChanged);
      return;
    }
    const call = pending.get(reply.id);
    if (call === undefined) {
      return;
    }
    pending.delete(reply.id);
    if (reply.ok) {
      call.resolve(reply.value);
    } else {
      call.reject(reply.value);
    }
  });
  return (channel, message) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      webview.postMessage({ id, channel, message });
    });
})
