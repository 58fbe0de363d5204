#include "shell/desktop/bridge_script.h"

namespace norvane::desktop {

std::string bridge_script(std::string_view transport)
{
    static constexpr std::string_view k_head = R"JS((() => {
  'use strict';
)JS";
    static constexpr std::string_view k_host = R"JS(
  const resizeHandlers = new Set();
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
    invoke: (command, args = {}) => post('norvaneCommand', { command, args }),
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
  // The host calls this with a text for the status bar (a newer version that
  // the system's package manager installs).
  Object.defineProperty(window, '__norvaneStatus', {
    value: (text) => window.dispatchEvent(new CustomEvent('norvane:status', { detail: String(text) })),
  });
  // The host calls this when the window was brought to the front by the global shortcut.
  Object.defineProperty(window, '__norvaneSummoned', {
    value: () => window.dispatchEvent(new Event('norvane:summoned')),
  });
})();
)JS";
    std::string script;
    script.reserve(k_head.size() + transport.size() + k_host.size());
    script.append(k_head).append(transport).append(k_host);
    return script;
}

}  // namespace norvane::desktop
