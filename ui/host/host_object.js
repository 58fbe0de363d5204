// The host object the page talks to, `window.norvaneHost`, with the hooks
// through which the host reaches the page. Both desktop hosts inject it at
// document start, before any script of the page, as
//
//   (<this function>)(<transport>);
//
// where the transport is webkit_transport.js or message_transport.js: a
// function that takes the notices the host may give the page
// (`resized(width, height)`, `summoned()`, `status(text)`,
// `storeChanged(what)`, `openSettings()`) and returns `post(channel, message)`,
// which sends `message` on the named channel ('norvaneCommand',
// 'norvaneWindow' or 'norvaneSettings') and returns a promise of the reply
// that rejects with the error value itself.
(function installNorvaneHost(transport) {
  'use strict';
  const resizeHandlers = new Set();
  const resized = (width, height) => {
    for (const handler of [...resizeHandlers]) {
      try {
        handler({ width, height });
      } catch (error) {
        queueMicrotask(() => {
          throw error;
        });
      }
    }
  };
  // The window was brought to the front by the global shortcut.
  const summoned = () => window.dispatchEvent(new Event('norvane:summoned'));
  // A text from the host for the status bar (a newer version that the
  // system's package manager installs).
  const status = (text) => window.dispatchEvent(new CustomEvent('norvane:status', { detail: String(text) }));
  // Another program changed the store's folder: 'memos' (the store file) or
  // 'copies' (only the copies beside it).
  const storeChanged = (what) =>
    window.dispatchEvent(new CustomEvent('norvane:store-changed', { detail: String(what) }));
  // The tray menu's "설정": the page opens its settings panel.
  const openSettings = () => window.dispatchEvent(new Event('norvane:open-settings'));
  const post = transport({ resized, summoned, status, storeChanged, openSettings });

  const mainWindow = Object.freeze({
    label: 'main',
    innerSize: () => post('norvaneWindow', { operation: 'innerSize' }),
    setInnerSize: (width, height) =>
      post('norvaneWindow', { operation: 'setInnerSize', width, height }).then(() => undefined),
    onResized: (handler) => {
      if (typeof handler !== 'function') {
        return Promise.reject('onResized needs a function');
      }
      resizeHandlers.add(handler);
      return Promise.resolve(() => {
        resizeHandlers.delete(handler);
      });
    },
  });
  const host = Object.freeze({
    // `held`, the version of the memo list the page holds (null for none),
    // asks for memo lists as change sets from that version.
    invoke: (command, args = {}, held = undefined) =>
      post('norvaneCommand', held === undefined ? { command, args } : { command, args, held }),
    currentWindow: () => mainWindow,
    // The host's settings: get() resolves with { shortcut, closeToTray,
    // startAtLogin, pasteAfterCopy }; set(changes) applies and saves any of
    // them and resolves with all four, or rejects with the Korean text saying
    // why nothing changed.
    settings: Object.freeze({
      get: () => post('norvaneSettings', { operation: 'get' }),
      set: (changes) => post('norvaneSettings', { operation: 'set', changes }),
    }),
    // Ends the program.
    quit: () => post('norvaneWindow', { operation: 'quit' }).then(() => undefined),
  });
  Object.defineProperty(window, 'norvaneHost', { value: host, enumerable: true });
  // For hosts that reach the page by running a script in it (WebKitGTK).
  Object.defineProperty(window, '__norvaneResized', { value: resized });
  Object.defineProperty(window, '__norvaneSummoned', { value: summoned });
  Object.defineProperty(window, '__norvaneStatus', { value: status });
  Object.defineProperty(window, '__norvaneStoreChanged', { value: storeChanged });
  Object.defineProperty(window, '__norvaneOpenSettings', { value: openSettings });
})
