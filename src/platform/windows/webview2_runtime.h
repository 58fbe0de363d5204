#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.h"

namespace norvane::platform {

// What the runtime's updater registered in one hive (per user or per
// machine): the `pv` version text and the `EBWebView` folder; nullopt when the
// value is not there.
struct WebViewRegistration {
    std::optional<std::wstring> version;
    std::optional<std::wstring> folder;
};

// An installed runtime this program can use.
struct WebViewRuntime {
    std::wstring version;
    std::filesystem::path client_dll;  // EmbeddedBrowserWebView.dll
};

// The oldest runtime accepted, major.minor.build.patch.
inline constexpr std::array<unsigned, 4> k_oldest_webview_runtime{99, 0, 1150, 0};

// Picks the runtime from what the two hives hold, per user first, then per
// machine: the first registration with a version that is set, not "0.0.0.0",
// readable as four numbers and not older than k_oldest_webview_runtime, whose
// client DLL `exists`. Fails with a Korean text naming the reason of the first
// registration that was present, or saying that none is installed.
Result<WebViewRuntime> choose_webview_runtime(const WebViewRegistration& per_user,
                                              const WebViewRegistration& per_machine,
                                              const std::function<bool(const std::filesystem::path&)>& exists);

// The client DLL under a runtime folder named by `EBWebView`.
std::filesystem::path webview_client_dll(const std::filesystem::path& folder);

// Reads both hives (the 32-bit registry view, where the runtime's updater
// writes) and chooses as above.
Result<WebViewRuntime> find_webview_runtime();

}  // namespace norvane::platform
