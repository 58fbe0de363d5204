#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/windows/webview2.h"
#include "platform/windows/webview2_runtime.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/toolkit.h"
#include "shell/desktop/win32/com_handler.h"

namespace norvane::desktop {

// The one origin the page is served from (local storage is keyed by it).
inline constexpr std::string_view k_webview_origin = "https://norvane.localhost";
inline constexpr const wchar_t* k_webview_start_page = L"https://norvane.localhost/index.html";
inline constexpr const wchar_t* k_main_window_class = L"NorvaneMainWindow";

// What the Win32 host takes from its surroundings; the program fills it from
// the machine, the tests with a stand-in runtime.
struct Win32Options {
    // Finds the runtime to load.
    std::function<Result<platform::WebViewRuntime>()> find_runtime;
    // Told why the runtime cannot be used, before start() fails with that text.
    std::function<void(const std::string& reason)> runtime_missing;
    // Where the runtime keeps local storage and caches.
    std::filesystem::path user_data_folder;
    std::function<std::unique_ptr<platform::Clipboard>()> make_clipboard;
    // Ends the program and starts it again; the toolkit lets go of its
    // single-instance claim first.
    std::function<void()> restart;
    // Called when the web view cannot be made after the window was opened
    // (the runtime answers later); the program ends there like a failed start.
    std::function<void(const std::string& reason)> late_failure;
    // Lets the page have the browser's context menu, dev tools and status bar.
    bool developer_tools = false;
    // Starts the browser with its GPU turned off ("--disable-gpu"): asked for
    // with --safe-mode, or remembered after the GPU failed.
    bool gpu_off = false;
    // Told once when the GPU failed at start (its process ended before the
    // page was shown, or the page was not shown within paint_deadline) and
    // the web view is made again with the GPU off; the program remembers it.
    std::function<void()> remember_gpu_off;
    std::chrono::milliseconds paint_deadline{20000};
    // How long to wait before the one more try after the environment could
    // not be made (a runtime update may be landing).
    std::chrono::milliseconds retry_pause{1000};
    // One program at a time for this user's session: a second start brings the
    // first one's window to the front and ends (see hand_over_to_running_instance).
    bool single_instance = false;
    // The value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run
    // that starts the program at login.
    std::wstring run_value_name = L"Norvane";
};

// The key under HKEY_CURRENT_USER whose values start programs at login.
inline constexpr const wchar_t* k_run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The tray icon's id on the main window.
inline constexpr UINT k_tray_icon_id = 1;

// The desktop host on Win32 with the WebView2 control: the main window
// "Norvane", 1200 × 860 logical pixels scaled by the monitor's DPI, its page
// served from k_webview_origin through the resource-request event, page calls
// over the control's message channel, an icon in the notification area and a
// global hotkey. Closing the window hides it while the settings say so, else
// ends the loop.
class Win32Toolkit final : public Toolkit, private WindowControl {
public:
    explicit Win32Toolkit(Win32Options options);
    ~Win32Toolkit() override;

    Result<void> start() override;
    bool hand_over_to_running_instance() override;
    std::unique_ptr<platform::Clipboard> make_clipboard() override;
    bool on_ui_thread() const override;
    Result<bool> run_dialog(const platform::DialogRequest& request) override;
    Result<void> open_main_window(CommandHandler handler, HostControl& host, WindowStart start) override;
    Result<void> bind_shortcut(const settings::Shortcut& shortcut) override;
    Result<void> set_start_at_login(bool on) override;
    bool summoned_by_shortcut() const override { return m_summoned; }
    void paste_into_previous_window() override;
    void show_status(std::string text) override;
    void watch_store_folder(const std::filesystem::path& folder,
                            std::function<void(std::vector<std::string> names)> changed) override;
    void tell_store_changed(std::string_view what) override;
    void run() override;
    [[noreturn]] void restart() override;

    // Runs `work` on the window's thread: at once when called there, else from
    // its message loop. Work posted after the window is gone is dropped.
    void run_on_ui_thread(std::function<void()> work);

    HWND window() const { return m_window; }
    // True once the page was asked for (again after the web view was made anew).
    bool navigated() const { return m_navigated; }
    // True once the page finished loading.
    bool painted() const { return m_painted; }
    // How many times the web view was made (1 at start).
    int views_made() const { return m_generation; }
    bool gpu_off() const { return m_options.gpu_off; }

private:
    PhysicalSize inner_size() const override;
    void set_inner_size(PhysicalSize size) override;
    PhysicalSize work_area() const override;
    void quit() override;

    void bring_to_front(bool by_hotkey);
    void hide_window();
    bool add_tray_icon();
    void show_tray_menu();
    void open_settings();
    void paste_when_keys_released();

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

    // Asks the runtime for an environment, and from it a controller, for
    // the current generation of the web view; fails with the text for the
    // start-up failure line when the runtime refuses at once.
    Result<void> create_environment();
    HRESULT on_environment(int generation, HRESULT result, webview2::ICoreWebView2Environment* environment);
    HRESULT on_controller(int generation, HRESULT result, webview2::ICoreWebView2Controller* controller);
    // The environment could not be made: once, look for the runtime again
    // and try after a pause; then give up with `reason`.
    void environment_failed(HRESULT result, const std::string& reason);
    void retry_environment();
    // Drops the web view and makes it again; the page loads anew and asks
    // the back end for the board.
    void make_view_again();
    void on_process_failed(webview2::ProcessFailedKind kind);
    void gpu_failed();
    std::string data_folder_failure(const std::string& detail) const;
    void fail_late(const std::string& reason);
    void fit_view();
    void post_to_page(const std::string& json);
    // A notice for the page (summoned, a status text, open the settings),
    // kept until the page is ready for it.
    void post_notice(const std::string& json);

    Win32Options m_options;
    CommandHandler m_handler;
    DWORD m_ui_thread = 0;
    bool m_com_started = false;
    HWND m_window = nullptr;
    platform::WebViewRuntime m_runtime;
    HMODULE m_runtime_module = nullptr;
    ComRef<webview2::ICoreWebView2Environment> m_environment;
    ComRef<webview2::ICoreWebView2Controller> m_controller;
    ComRef<webview2::ICoreWebView2> m_view;
    ResizeReports m_resizes;
    bool m_navigated = false;
    HostControl* m_host = nullptr;
    // Where Explorer says it (re)started: the tray icon is added again.
    UINT m_taskbar_created = 0;
    // The hotkey held now: modifiers and virtual key, 0 for none.
    UINT m_hotkey_modifiers = 0;
    UINT m_hotkey_key = 0;
    // Summoned by the hotkey and not hidden since, and the window that had the
    // focus before.
    bool m_summoned = false;
    HWND m_previous = nullptr;
    int m_paste_rounds = 0;
    bool m_page_ready = false;
    std::vector<std::string> m_waiting_notices;
    bool m_painted = false;
    int m_generation = 0;
    bool m_environment_retried = false;
    // Last, so that its thread ends before anything it posts to goes.
    std::unique_ptr<platform::FolderWatch> m_store_watch;
};

}  // namespace norvane::desktop
