#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <string>

#include "platform/result.h"

namespace norvane::desktop {

// The X window that has the focus now: the window manager's active window
// (_NET_ACTIVE_WINDOW) where one runs, else the X server's input focus; 0
// when there is none or the display is not X11.
unsigned long x11_focused_window(GdkDisplay* display);

// Gives the focus to `window` (through the window manager where one runs),
// waits until no modifier key is held (at most a few seconds), then sends
// Ctrl+V with XTest. `done` gets nothing on success or the Korean reason why
// nothing was pasted (the window is gone, keys still held, no XTest).
void x11_paste_into(GdkDisplay* display, unsigned long window, std::function<void(Result<void>)> done);

}  // namespace norvane::desktop
