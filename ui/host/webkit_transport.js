// The host object's transport on WebKitGTK: each channel is a script message
// handler whose postMessage returns a promise. The host tells of a resize and
// of the global shortcut by calling the page's hooks, so the notices are not
// used here.
//
// A reply arrives as its JSON text, which the page parses itself: handing
// WebKit a string is a copy, while a value made from the JSON in the host
// would be parsed there, then serialized object by object into the page's
// process and built again (most of a click's time on a board of 10,000
// memos). A rejected reply arrives as an Error whose message is the JSON text
// of the error value; the page gets that value back.
(function webkitTransport() {
  'use strict';
  const handlers = window.webkit.messageHandlers;
  const channels = {
    norvaneCommand: handlers.norvaneCommand,
    norvaneWindow: handlers.norvaneWindow,
    norvaneSettings: handlers.norvaneSettings,
  };
  const unwrap = (error) => {
    const text = error && typeof error.message === 'string' ? error.message : String(error);
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  };
  return (channel, message) =>
    new Promise((resolve) => resolve(channels[channel].postMessage(message))).then(
      (text) => JSON.parse(text),
      (error) => {
        throw unwrap(error);
      },
    );
})
