#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/desktop/page_calls.h"
#include "shell/desktop/toolkit.h"
#include "shell/desktop/window_rules.h"

namespace norvane::desktop {

// Page calls over a plain message channel (one message each way, no reply of
// its own), as WebView2 offers with window.chrome.webview. The page posts
// `{"id": n, "channel": "norvaneCommand" | "norvaneWindow" | "norvaneSettings", "message": {...}}`;
// the host answers with `{"id": n, "ok": true | false, "value": <JSON>}`,
// tells of a resize with `{"resized": {"width": w, "height": h}}` and of the
// window brought to the front by the global shortcut with `{"summoned": true}`
// and asks it to open its settings panel with `{"openSettings": true}`.
// The page's side is ui/host/message_transport.js.

// The answer to call `id`: `value_json` resolves it, or rejects it when
// `is_error`. A value that is not JSON text rejects the call instead.
std::string channel_reply(std::uint64_t id, std::string_view value_json, bool is_error);

// The resize notice for the page.
std::string channel_resized(PhysicalSize size);

// The notice that the global shortcut brought the window to the front.
std::string channel_summoned();

// The notice that another program changed the store's folder:
// `{"storeChanged": what}`, `what` being "memos" or "copies".
std::string channel_store_changed(std::string_view what);

// The request that the page open its settings panel (the tray menu's item).
std::string channel_open_settings();

// Handles one message the page posted: a call on either channel goes to
// handle_command_call, handle_window_call or handle_settings_call, and its answer, whenever and on
// whatever thread it comes, is handed to `post_reply` as a whole message. A
// message without a usable id cannot be answered and is dropped; one with an
// id but no known channel is rejected.
void handle_channel_message(std::string_view message, const CommandHandler& commands, WindowControl& window,
                            SettingsControl& settings, std::function<void(std::string reply)> post_reply);

}  // namespace norvane::desktop
