#pragma once

#include <string_view>

#include "platform/dialogs.h"
#include "platform/result.h"

namespace norvane::platform {

// Shows `request` as a task dialog with the information icon, owned by no
// window, on the calling thread, and blocks until the user answers: true for
// accept, false for reject or closing. With labelled buttons the dialog has
// exactly those two (a plain message box cannot relabel its buttons). Fails
// when the system cannot show it (common controls 6 missing).
Result<bool> run_task_dialog(const DialogRequest& request);

// The message box for a missing WebView2 runtime: Korean text saying that the
// runtime is needed and where Windows offers it, with `reason` below. Blocks
// until it is closed.
void show_missing_runtime_box(std::string_view reason);

}  // namespace norvane::platform
