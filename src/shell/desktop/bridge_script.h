#pragma once

#include <string>

#include "platform/result.h"
#include "shell/desktop/window_rules.h"

namespace norvane::desktop {

// How a web view carries the page's calls to the host, each a page file under
// /host/ beside the host object (/host/host_object.js).
enum class BridgeTransport {
    webkit_messages,  // WebKit's script message handlers, which answer with a promise
    message_channel,  // one plain message each way (WebView2), see message_channel.h
};

// The script injected at document start: the host object `window.norvaneHost`
// (`invoke(command, args)`, `currentWindow()`) over `transport`, and the
// page's hooks that the two calls below run. Fails when the built-in files
// are missing or damaged.
Result<std::string> bridge_script(BridgeTransport transport);

// Scripts that tell the page of a resize of its inner size (physical pixels)
// and that the global shortcut brought the window to the front, and that
// hand the page a text for its status bar, for hosts that reach the page by
// running a script in it. Harmless before the bridge script has run.
// store_changed_hook_call tells the page that another program changed the
// store's folder (`what`: "memos" or "copies", see store_watch.h).
std::string resized_hook_call(PhysicalSize size);
std::string summoned_hook_call();
std::string status_hook_call(std::string_view text);
std::string store_changed_hook_call(std::string_view what);
// Asks the page to open its settings panel.
std::string open_settings_hook_call();

}  // namespace norvane::desktop
