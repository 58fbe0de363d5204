// Norvane's desktop window on Windows: a Win32 window with the WebView2
// control showing the built-in page. A console program; one instance at a
// time. Its arguments of its own: `--hidden` (the login entry's) starts it
// hidden; --safe-mode starts the web view with the GPU turned off, as it
// starts for good once the GPU failed.

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_identity.h"
#include "platform/folders.h"
#include "platform/process_restart.h"
#include "platform/windows/task_dialogs.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/win32_clipboard.h"
#include "shell/desktop/desktop_host.h"
#include "shell/desktop/win32/win32_toolkit.h"
#include "settings/host_settings.h"

namespace {

// %LOCALAPPDATA%\<app identifier>: the control's local storage and caches.
std::filesystem::path user_data_folder()
{
    PWSTR raw = nullptr;
    HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    std::filesystem::path folder;
    if (SUCCEEDED(result) && raw != nullptr) {
        folder = std::filesystem::path(raw) / std::string{norvane::k_app_identifier};
    }
    ::CoTaskMemFree(raw);
    return folder;
}

// The settings key under which the web view's GPU choice is kept: false once
// the GPU failed to show the page.
constexpr std::string_view k_gpu_key = "webViewGpu";

bool asked_for_safe_mode(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view{argv[i]} == "--safe-mode") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace norvane;
    desktop::Win32Options options;
    options.find_runtime = [] { return platform::find_webview_runtime(); };
    options.runtime_missing = [](const std::string& reason) { platform::show_missing_runtime_box(reason); };
    options.user_data_folder = user_data_folder();
    if (options.user_data_folder.empty()) {
        desktop::fail_start("로컬 앱 데이터 폴더를 찾을 수 없습니다.");
    }
    options.make_clipboard = [] { return std::make_unique<platform::Win32Clipboard>(); };
    options.restart = [] { platform::restart_program(); };
    options.late_failure = [](const std::string& reason) { desktop::fail_start(reason); };
#if NORVANE_DEVELOPER_TOOLS
    options.developer_tools = true;
#endif
    const std::unique_ptr<platform::Folders> folders = platform::make_system_folders();
    const std::optional<std::filesystem::path> settings_path = settings::settings_file_path(*folders);
    if (settings_path) {
        const std::optional<nlohmann::json> gpu = settings::SettingsFile::load(*settings_path).value(k_gpu_key);
        options.gpu_off = gpu && gpu->is_boolean() && !gpu->get<bool>();
    }
    options.gpu_off = options.gpu_off || asked_for_safe_mode(argc, argv);
    options.remember_gpu_off = [settings_path] {
        std::string line = "norvane: the web view could not draw with the GPU; it runs without it from now on";
        if (settings_path) {
            Result<void> kept = settings::SettingsFile::load(*settings_path).remember(k_gpu_key, false);
            if (!kept) line += " (not remembered: " + kept.error() + ")";
        }
        line += "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    };
    options.single_instance = true;

    desktop::Win32Toolkit toolkit{std::move(options)};
    desktop::run_desktop_host(toolkit, argc, argv);
}
