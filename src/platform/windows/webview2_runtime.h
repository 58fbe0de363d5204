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

// One release channel's registrations in the two hives.
struct WebViewChannel {
    WebViewRegistration per_machine;
    WebViewRegistration per_user;
};

// Everything the lookup reads, in the order it is consulted: a runtime folder
// named by the WEBVIEW2_BROWSER_EXECUTABLE_FOLDER variable or, failing that,
// by the BrowserExecutableFolder policy (per machine, then per user); then the
// stable runtime; then the preview channels (beta, dev, canary), which count
// only when no stable runtime is registered at all.
struct WebViewSearch {
    std::optional<std::wstring> folder_variable;
    std::optional<std::wstring> machine_policy_folder;
    std::optional<std::wstring> user_policy_folder;
    WebViewChannel stable;
    std::array<WebViewChannel, 3> previews;
};

// How the runtime is handed to its creation function.
enum class WebViewRuntimeKind { installed, fixed_folder };

// A runtime this program can use.
struct WebViewRuntime {
    std::wstring version;  // empty for a folder given by the variable or a policy
    std::filesystem::path client_dll;  // EmbeddedBrowserWebView.dll
    WebViewRuntimeKind kind = WebViewRuntimeKind::installed;
};

// The oldest runtime accepted, major.minor.build.patch.
inline constexpr std::array<unsigned, 4> k_oldest_webview_runtime{99, 0, 1150, 0};

// Picks the runtime as the system's own loader does. A folder given by the
// variable or a policy wins outright and fails when its client DLL is
// missing. Otherwise the stable runtime, per machine first, then per user: the
// first registration with a version that is set, not "0.0.0.0", readable as
// four numbers and not older than k_oldest_webview_runtime, whose client DLL
// `exists`; then, only when no stable registration is present, the preview
// channels in the same way. Fails with a Korean text naming the reason of the
// first registration that was present, or saying that none is installed.
Result<WebViewRuntime> choose_webview_runtime(const WebViewSearch& search,
                                              const std::function<bool(const std::filesystem::path&)>& exists);

// The client DLL under a runtime folder.
std::filesystem::path webview_client_dll(const std::filesystem::path& folder);

// Reads the variable, the policies and both hives (the 32-bit registry view,
// where the runtime's updater writes) and chooses as above.
Result<WebViewRuntime> find_webview_runtime();

}  // namespace norvane::platform
