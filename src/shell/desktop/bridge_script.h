#pragma once

#include <string_view>

namespace norvane::desktop {

// Names of the two script-message handlers the page script talks to.
inline constexpr const char* k_command_handler = "norvaneCommand";
inline constexpr const char* k_window_handler = "norvaneWindow";

// The script injected at document start: it defines `window.norvaneHost`
// with `invoke(command, args)` and `currentWindow()`.
std::string_view bridge_script();

}  // namespace norvane::desktop
