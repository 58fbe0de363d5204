/*
 * Holds one key combination through passive grabs on the X root window. grab() turns a shortcut
 * into a keycode and modifier mask, installs the event filter once, lets go of the held
 * combination and takes the new one, or tries to take the old one back when that is refused.
 * filter() then hands each matching press to m_pressed with its server time. A keycode of 0 in
 * m_held means that nothing is held.
 */
#include "shell/desktop/gtk/x11_hotkey.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

#include <string>

namespace norvane::desktop {
namespace {

// Caps Lock and Num Lock (Mod2 on every common layout) do not change the
// combination: it is grabbed with each of them on and off.
constexpr unsigned int k_lock_masks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* x_display()
{
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

std::string keysym_name(const std::string& key)
{
    if (key == "Space") return "space";
    // A letter is looked up by its lowercase keysym, so "K" becomes "k"; Shift is carried in the
    // modifier mask alone.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
    return key;  // digits and F1..F12 are their own names
}

}  // namespace

X11Hotkey::~X11Hotkey()
{
    if (m_held.keycode != 0) let_go(m_held);
    // The filter was given a raw pointer to this object, so it must be gone before the object is.
    if (m_filtering) gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
}

bool X11Hotkey::take(const Grab& grab)
{
    Display* x = x_display();
    GdkDisplay* display = gdk_display_get_default();
    // XGrabKey has no reply: a refusal comes back later as an X error, which the trap collects for
    // the whole loop.
    gdk_x11_display_error_trap_push(display);
    for (unsigned int locks : k_lock_masks) {
        XGrabKey(x, grab.keycode, grab.modifiers | locks, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
    }
    // Waits for the server's answer: another client's grab is BadAccess.
    if (gdk_x11_display_error_trap_pop(display) != 0) {
        // Some of the four grabs may have succeeded before one was refused; none may stay behind.
        let_go(grab);
        return false;
    }
    return true;
}

void X11Hotkey::let_go(const Grab& grab)
{
    Display* x = x_display();
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    // Only this client's own grabs are released; another client's stay.
    for (unsigned int locks : k_lock_masks) {
        XUngrabKey(x, grab.keycode, grab.modifiers | locks, DefaultRootWindow(x));
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

Result<void> X11Hotkey::grab(const settings::Shortcut& shortcut)
{
    const std::string text = settings::format_shortcut(shortcut);
    Display* x = x_display();
    if (x == nullptr) return fail("이 화면(X11이 아닌 세션)에서는 전역 단축키 " + text + "을(를) 쓸 수 없습니다.");
    KeySym symbol = XStringToKeysym(keysym_name(shortcut.key).c_str());
    // An unknown key name and a key missing from the keyboard map both end as keycode 0, which X
    // gives to no key.
    Grab wanted{symbol != NoSymbol ? XKeysymToKeycode(x, symbol) : 0, 0};
    if (wanted.keycode == 0) return fail("이 자판에는 " + text + "의 키가 없습니다.");
    // Alt and Super are Mod1 and Mod4 on every common X keyboard set-up.
    if (shortcut.ctrl) wanted.modifiers |= ControlMask;
    if (shortcut.alt) wanted.modifiers |= Mod1Mask;
    if (shortcut.shift) wanted.modifiers |= ShiftMask;
    if (shortcut.super) wanted.modifiers |= Mod4Mask;
    // Returning here keeps the present grab without a gap.
    if (wanted.keycode == m_held.keycode && wanted.modifiers == m_held.modifiers) return {};

    if (!m_filtering) {
        gdk_window_add_filter(gdk_get_default_root_window(), filter, this);
        m_filtering = true;
    }
    const Grab old = m_held;
    if (old.keycode != 0) let_go(old);
    // Stays empty if neither the new nor the old combination can be taken.
    m_held = {};
    if (take(wanted)) {
        m_held = wanted;
        return {};
    }
    if (old.keycode != 0 && take(old)) m_held = old;
    return fail("다른 프로그램이 이미 " + text + " 조합을 쓰고 있습니다. 다른 조합을 고르세요. 단축키는 그대로입니다.");
}

GdkFilterReturn X11Hotkey::filter(GdkXEvent* event, GdkEvent*, gpointer data)
{
    auto* self = static_cast<X11Hotkey*>(data);
    const XEvent* x = static_cast<const XEvent*>(event);
    if (x->type != KeyPress || self->m_held.keycode == 0) return GDK_FILTER_CONTINUE;
    // The lock bits are dropped before comparing: Ctrl (4) pressed with Num Lock on (16) arrives
    // as 20 and is compared as 4.
    const unsigned int modifiers = x->xkey.state & ~static_cast<unsigned int>(LockMask | Mod2Mask);
    if (static_cast<int>(x->xkey.keycode) != self->m_held.keycode || modifiers != self->m_held.modifiers) {
        return GDK_FILTER_CONTINUE;
    }
    self->m_pressed(static_cast<guint32>(x->xkey.time));
    return GDK_FILTER_REMOVE;
}

}  // namespace norvane::desktop
