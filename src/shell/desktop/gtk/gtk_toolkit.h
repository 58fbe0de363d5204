#pragma once

#include <gtk/gtk.h>

#include <string>
#include <webkit2/webkit2.h>

#include "platform/folder_watch.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/toolkit.h"

namespace norvane::desktop {

// The desktop host on GTK 3 with a WebKitGTK web view: the main window
// `main`, its page calls over WebKit's script messages with replies, page
// files on the norvane:// scheme and local storage kept under the user's
// data folder. Closing the window ends the main loop.
class GtkToolkit final : public Toolkit, private WindowControl {
public:
    // `automation` lets WebKit's automation (WebKitWebDriver) drive the window.
    explicit GtkToolkit(bool automation) : m_automation(automation) {}

    Result<void> start() override;
    bool hand_over_to_running_instance() override;
    std::unique_ptr<platform::Clipboard> make_clipboard() override;
    bool on_ui_thread() const override;
    Result<bool> run_dialog(const platform::DialogRequest& request) override;
    Result<void> open_main_window(CommandHandler handler) override;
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

    static gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    static gboolean on_window_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self);
    static void on_size_allocate(GtkWidget* view, GdkRectangle* allocation, gpointer self);
    // Ctrl+Alt+M from any program: the window comes back to the front, restored
    // and focused, and the page puts the focus in its search field.
    static void on_summon(const char* keystring, void* self);
    static constexpr const char* k_summon_keys = "<Ctrl><Alt>M";

    static void on_activate(GApplication*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    void send_status();

    bool m_automation;
    GtkApplication* m_application = nullptr;
    CommandHandler m_handler;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWindow* m_window = nullptr;
    ResizeReports m_resizes;
    // The last status text from the host, kept on the main thread so that a
    // page still loading (or loaded again) gets it when it is ready for it.
    std::string m_status;
    bool m_page_loaded = false;
    std::unique_ptr<platform::FolderWatch> m_store_watch;
};

}  // namespace norvane::desktop
