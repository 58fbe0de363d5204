#pragma once

#include <gdk/gdk.h>

#include <functional>

#include "platform/result.h"
#include "settings/shortcut.h"

namespace norvane::desktop {

// One global key combination on an X11 display, grabbed on the root window
// whatever the state of Caps Lock and Num Lock. The combination is matched on
// the key and the modifiers pressed, so Shift counts like any other modifier.
class X11Hotkey {
public:
    // `pressed` gets the X server time of each press.
    explicit X11Hotkey(std::function<void(guint32 time)> pressed) : m_pressed(std::move(pressed)) {}
    ~X11Hotkey();
    X11Hotkey(const X11Hotkey&) = delete;
    X11Hotkey& operator=(const X11Hotkey&) = delete;

    // Grabs `shortcut` in place of the one held. When another client holds it
    // (or the display is not X11) the old one stays held and the call fails
    // with a Korean text.
    Result<void> grab(const settings::Shortcut& shortcut);

private:
    struct Grab {
        int keycode = 0;
        unsigned int modifiers = 0;
    };
    static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);
    bool take(const Grab& grab);
    void let_go(const Grab& grab);

    std::function<void(guint32)> m_pressed;
    Grab m_held;
    bool m_filtering = false;
};

}  // namespace norvane::desktop
