#include "shell/desktop/bridge_script.h"

namespace norvane::desktop {

std::string_view bridge_script()
{
    // A rejected reply arrives as an Error whose message is the JSON text of
    // the error value; the page gets that value itself back.
    static constexpr std::string_view k_script = R"JS((() => {
  'use strict';
  const handlers = window.webkit.messageHandlers;
  const commandHandler = handlers.norvaneCommand;
  const windowHandler = handlers.norvaneWindow;
  const unwrap = (error) => {
    const text = error && typeof error.message === 'string' ? error.message : String(error);
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  };
  const post = (handler, message) =>
    new Promise((resolve) => resolve(handler.postMessage(message))).catch((error) => {
      throw unwrap(error);
    });

  const resizeHandlers = new Set();
  const mainWindow = Object.freeze({
    label: 'main',
    innerSize: () => post(windowHandler, { operation: 'innerSize' }),
    setInnerSize: (width, height) =>
      post(windowHandler, { operation: 'setInnerSize', width, height }).then(() => undefined),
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
    invoke: (command, args = {}) => post(commandHandler, { command, args }),
    currentWindow: () => mainWindow,
  });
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
  Object.defineProperty(window, 'norvaneHost', { value: host, enumerable: true });
  Object.defineProperty(window, '__norvaneResized', { value: resized });
})();
)JS";
    return k_script;
}

}  // namespace norvane::desktop
