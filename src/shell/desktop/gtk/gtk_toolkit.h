#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <webkit2/webkit2.h>

#include "platform/folder_watch.h"
#include "shell/desktop/gtk/x11_hotkey.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/toolkit.h"

namespace norvane::desktop {

// The desktop host on GTK 3 with a WebKitGTK web view: the main window
// `main`, its page calls over WebKit's script messages with replies, page
// files on the norvane:// scheme and local storage kept under the user's
// data folder, an icon in the tray (a StatusNotifierItem) and a global
// shortcut. Closing the window hides it while the settings say so, else ends
// the main loop.
class GtkToolkit final : public Toolkit, private WindowControl {
public:
    // `automation` lets WebKit's automation (WebKitWebDriver) drive the window.
    explicit GtkToolkit(bool automation) : m_automation(automation) {}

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

private:
    PhysicalSize inner_size() const override;
    void set_inner_size(PhysicalSize size) override;
    PhysicalSize work_area() const override;
    void quit() override;

    static gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    static gboolean on_window_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self);
    static gboolean on_settings_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_size_allocate(GtkWidget* view, GdkRectangle* allocation, gpointer self);
    // The shortcut from any program: the window comes back to the front,
    // restored and focused, and the page puts the focus in its search field.
    void on_summon(guint32 time);
    // Shows the window in front; `by_shortcut` also remembers the window the
    // user came from, for a paste after the next copy.
    void bring_to_front(guint32 time, bool by_shortcut);
    void hide_window();
    void make_tray_icon();

    static void on_activate(GApplication*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    void send_status();

    bool m_automation;
    GtkApplication* m_application = nullptr;
    CommandHandler m_handler;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWindow* m_window = nullptr;
    HostControl* m_host = nullptr;
    ResizeReports m_resizes;
    std::unique_ptr<X11Hotkey> m_hotkey;
    // Summoned by the shortcut and not hidden since.
    bool m_summoned = false;
    // The page has had its first command answered (again after a reload).
    bool m_page_ready = false;
    // Summoned before the page was ready: it is told once it is.
    bool m_summon_pending = false;
    // The X window that had the focus when the shortcut summoned us.
    unsigned long m_previous_window = 0;
    void* m_tray = nullptr;
    // The last status text from the host, kept on the main thread so that a
    // page still loading (or loaded again) gets it when it is ready for it.
    std::string m_status;
    bool m_page_loaded = false;
    std::unique_ptr<platform::FolderWatch> m_store_watch;
};

}  // namespace norvane::desktop
