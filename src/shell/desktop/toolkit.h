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
#include "commands/page_list.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/result.h"
#include "settings/shortcut.h"

namespace norvane::desktop {

class SettingsControl;

// What the window asks of the host beyond the page's commands.
class HostControl {
public:
    virtual ~HostControl() = default;
    // The page's settings channel.
    virtual SettingsControl& settings_control() = 0;
    // Whether closing the window only hides it (the program keeps running).
    virtual bool close_hides_window() const = 0;
    // The window was hidden by closing it; the first time, the host tells the
    // user how to end the program.
    virtual void window_closed_to_tray() = 0;
};

// How the main window starts: shown, or hidden until summoned (started at login).
enum class WindowStart { shown, hidden };

// Runs one page call; false when no command has that name (the window then
// answers with its own text). `held` is what the page says it holds.
using CommandHandler = std::function<bool(std::string_view command, const nlohmann::json& args, PageHeld held,
                                          std::shared_ptr<Responder> responder)>;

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
    // shows the window unless `start` says hidden; page calls go to `handler`
    // and `host` on the event loop's thread. Also puts the program's icon in
    // the tray where the system has one.
    virtual Result<void> open_main_window(CommandHandler handler, HostControl& host, WindowStart start) = 0;

    // Makes `shortcut` the global shortcut that summons the window, releasing
    // the one held before. When the system or another program refuses it,
    // the old one stays held and the call fails with a Korean text.
    virtual Result<void> bind_shortcut(const settings::Shortcut& shortcut) = 0;

    // Writes (or removes) the system's entry that starts this program hidden
    // at login; fails with a Korean text.
    virtual Result<void> set_start_at_login(bool on) = 0;

    // Whether the window is in front because the global shortcut summoned it
    // (and not hidden since).
    virtual bool summoned_by_shortcut() const { return false; }

    // After a copy made from a summoned window: hides the window, gives the
    // focus back to the window that had it, waits until no modifier key is
    // held and sends Ctrl+V there. When it cannot, the status bar says why;
    // the copy stands either way.
    virtual void paste_into_previous_window() {}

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
