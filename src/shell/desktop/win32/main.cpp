// Norvane's desktop window on Windows: a Win32 window with the WebView2
// control showing the built-in page. A console program; its one argument,
// `--hidden` (the login entry's), starts it hidden. One instance at a time.

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_identity.h"
#include "platform/process_restart.h"
#include "platform/windows/task_dialogs.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/win32_clipboard.h"
#include "shell/desktop/desktop_host.h"
#include "shell/desktop/win32/win32_toolkit.h"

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
    options.single_instance = true;

    desktop::Win32Toolkit toolkit{std::move(options)};
    desktop::run_desktop_host(toolkit, argc, argv);
}
