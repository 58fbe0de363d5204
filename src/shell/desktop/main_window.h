#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "commands/dispatcher.h"
#include "platform/result.h"

namespace norvane::desktop {

// Runs one page call; false when no command has that name (the window then
// answers with its own text).
using CommandHandler =
    std::function<bool(std::string_view command, const nlohmann::json& args, std::shared_ptr<Responder> responder)>;

struct WindowOptions {
    // Lets WebKit's automation (WebKitWebDriver) drive the window.
    bool automation = false;
};

// The window `main`: one web view showing the built-in page, the command
// bridge, window operations for the page and local storage kept under the
// user's data folder. Lives until the program ends; closing it ends the main loop.
class MainWindow {
public:
    // Builds the web context, the view and the window, starts loading the
    // page and shows the window. Fails when WebKit cannot make the view.
    static Result<MainWindow*> create(CommandHandler handler, WindowOptions options);

    GtkWindow* window() const { return m_window; }
    WebKitWebView* view() const { return m_view; }

private:
    MainWindow(CommandHandler handler) : m_handler(std::move(handler)) {}

    static gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    static gboolean on_window_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self);
    static void on_size_allocate(GtkWidget* view, GdkRectangle* allocation, gpointer self);

    CommandHandler m_handler;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWindow* m_window = nullptr;
    int m_reported_width = -1;
    int m_reported_height = -1;
};

}  // namespace norvane::desktop
