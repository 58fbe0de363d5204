#pragma once

#include <functional>

#include "platform/dialogs.h"
#include "platform/result.h"

namespace norvane::platform {

// Shows `request` as a message dialog with the information icon, owned by no
// window, and calls `answered` once with true for accept, false for reject or
// closing. Call it on the GTK main thread; it returns at once.
void show_message_dialog(const DialogRequest& request, std::function<void(bool)> answered);

// Shows `request` on the GTK main thread and blocks the calling thread until
// the user answers. Must not be called on the main thread (it would wait for
// itself): that is refused with an error.
Result<bool> run_message_dialog(const DialogRequest& request);

}  // namespace norvane::platform
