#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "commands/updater.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/result.h"
#include "store/store_file.h"

namespace norvane {

// What the back end needs of the host it runs in. Each host (the desktop
// window, the headless bridge, tests) implements it; nothing here names a
// toolkit.
class AppHandle {
public:
    virtual ~AppHandle() = default;

    virtual const platform::Folders& folders() const = 0;
    virtual std::string_view identifier() const { return k_app_identifier; }
    // Today's local date for the store's daily backup; empty: the system's calendar.
    virtual LocalDateSource local_date() const { return {}; }
    StoreLocation store_location() const { return StoreLocation{folders(), identifier(), local_date()}; }

    virtual platform::Clipboard& clipboard() = 0;

    // Starts `task` on the asynchronous worker pool and returns at once.
    virtual void spawn(std::function<void()> task) = 0;

    // Shows a message dialog as a job on the blocking pool and blocks the
    // calling worker until the user answers: true for accept, false for reject
    // or closing. Fails when the job could not run. Never call it on the main thread.
    virtual Result<bool> show_dialog(const platform::DialogRequest& request) = 0;

    // Shows `text` in the page's status bar, from any thread, as soon as the
    // page can show it. Hosts without a page write it as a line on standard error.
    virtual void show_status(std::string_view text)
    {
        std::string line{text};
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }

    // The configured updater, or a text saying why there is none.
    virtual Result<Updater*> updater() = 0;

    // Ends the program and starts it again with the same arguments.
    [[noreturn]] virtual void restart() = 0;
};

}  // namespace norvane
