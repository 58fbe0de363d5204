#pragma once

#include <string>
#include <string_view>

namespace norvane::desktop {

// The script injected at document start: it defines `window.norvaneHost`
// with `invoke(command, args)` and `currentWindow()`, and
// `window.__norvaneResized(width, height)` through which the host tells the
// page of a resize, and `window.__norvaneStatus(text)`, which hands the page a
// text for its status bar as a `norvane:status` event.
//
// `transport` is the toolkit's part, run first inside the same function: it
// defines `post(channel, message)`, which sends `message` to the host on the
// named channel (k_command_channel or k_window_channel) and returns a promise
// of the reply that rejects with the error value itself. It may call
// `resized(width, height)`, defined after it, once the script has run.
std::string bridge_script(std::string_view transport);

}  // namespace norvane::desktop
