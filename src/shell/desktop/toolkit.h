#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/result.h"

namespace norvane::desktop {

// Runs one page call; false when no command has that name (the window then
// answers with its own text).
using CommandHandler =
    std::function<bool(std::string_view command, const nlohmann::json& args, std::shared_ptr<Responder> responder)>;

// What one window toolkit (GTK with WebKitGTK, Win32 with WebView2) does for
// the desktop host. The start-up order, the page calls, the page files and the
// window's size rules are the host's own; a toolkit only shows them.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Connects to the display and the web-view runtime; fails with the text
    // for the start-up failure line.
    virtual Result<void> start() = 0;

    // After start: when this user's Norvane already runs, asks it to bring its
    // window to the front and returns true, and this program then ends with
    // exit code 0 without touching the store. False on toolkits that keep no
    // single instance.
    virtual bool hand_over_to_running_instance() { return false; }

    virtual std::unique_ptr<platform::Clipboard> make_clipboard() = 0;

    // True on the thread that runs the event loop.
    virtual bool on_ui_thread() const = 0;

    // Shows `request` and blocks the calling thread until the user answers:
    // true for accept, false for reject or closing. Called only from other
    // threads than the event loop's: DesktopApp::show_dialog refuses that one.
    virtual Result<bool> run_dialog(const platform::DialogRequest& request) = 0;

    // Creates the main window with its web view, starts loading the page and
    // shows the window; page calls go to `handler` on the event loop's thread.
    virtual Result<void> open_main_window(CommandHandler handler) = 0;

    // Shows `text` in the page's status bar; callable from any thread. The
    // page gets it once it has loaded (and again after a reload). A toolkit
    // that cannot reach its page writes the text on standard error.
    virtual void show_status(std::string text)
    {
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    // Watches the files directly in `folder` (the store's) and calls `changed`
    // on the event loop's thread with the names changed, once they have been
    // quiet for a moment; see platform/folder_watch.h. A toolkit that cannot
    // watch says so in one line on standard error and the window works on.
    virtual void watch_store_folder(const std::filesystem::path& folder,
                                    std::function<void(std::vector<std::string> names)> changed) = 0;

    // Tells the page that another program changed the store's folder
    // (`what`: "memos" or "copies"). Dropped while the page is not loaded:
    // a page that loads reads the store itself.
    virtual void tell_store_changed(std::string_view what) = 0;

    // Runs the event loop until the main window is closed.
    virtual void run() = 0;

    // Ends the program and starts it again with the same arguments.
    [[noreturn]] virtual void restart() = 0;
};

}  // namespace norvane::desktop
