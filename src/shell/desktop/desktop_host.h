#pragma once

#include <string_view>

#include "shell/desktop/toolkit.h"

namespace norvane::desktop {

// Ends the program for a failed start: one line on standard error and exit code 101.
[[noreturn]] void fail_start(std::string_view reason);

// The desktop program on `toolkit`, in its start-up order: the program file
// and arguments kept for a restart after an update (read before an update can
// replace the file), the toolkit (a second start hands over to the running
// program and ends with 0), the
// application handle (clipboard, dialogs, updater), the memo state and the
// command handler, the main window, then the set-up step that starts the
// automatic update check, then the event loop. When the window is closed the
// program ends with exit code 0; a failed start ends it through fail_start.
[[noreturn]] void run_desktop_host(Toolkit& toolkit, int argc, char** argv);

}  // namespace norvane::desktop
