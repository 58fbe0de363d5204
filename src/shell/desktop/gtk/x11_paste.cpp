/*
 * Finds the focused X window and later pastes into such a window by faking Ctrl+V.
 * x11_paste_into() checks XTest and the target, asks for the focus and hands a PasteWait to a GLib
 * timer; poll_then_paste() then runs on the main loop until the focus has had time to move and no
 * modifier is down. Early failures call `done` before x11_paste_into() returns, later outcomes
 * call it from the timer. Nothing here fills the clipboard, so the text must be there beforehand.
 */
#include "shell/desktop/gtk/x11_paste.h"

#include <gdk/gdkx.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace norvane::desktop {
namespace {

Display* x_display(GdkDisplay* display)
{
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

bool window_manager_has_active_window(GdkDisplay* display)
{
    return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                               gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
}

// The window belongs to another client and can vanish at any time, so the trap turns the resulting
// X error into false. A window that is not viewable, for instance an unmapped one, counts as
// missing too.
bool window_exists(GdkDisplay* display, Window window)
{
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes;
    Status got = XGetWindowAttributes(x_display(display), window, &attributes);
    bool failed = gdk_x11_display_error_trap_pop(display) != 0;
    return got != 0 && !failed && attributes.map_state == IsViewable;
}

// Whether any key that is a modifier (Shift, Ctrl, Alt, Super, AltGr...) is down.
bool modifier_held(Display* x)
{
    char keys[32];
    // One bit for each of 256 keycodes, set while the key is down. Caps Lock being switched on
    // does not count, only its key being pressed.
    XQueryKeymap(x, keys);
    XModifierKeymap* map = XGetModifierMapping(x);
    bool held = false;
    for (int i = 0; i < 8 * map->max_keypermod && !held; ++i) {
        KeyCode code = map->modifiermap[i];
        // Keycode 50 is bit 2 of byte 6. Unused places in the modifier map hold 0 and are skipped.
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) held = true;
    }
    XFreeModifiermap(map);
    return held;
}

// State of one pending paste, owned by the timer and deleted by its destroy notify once the
// callback returns G_SOURCE_REMOVE.
struct PasteWait {
    GdkDisplay* display;
    Window window;
    std::function<void(Result<void>)> done;
    int rounds = 0;
};

constexpr guint k_poll_ms = 20;
constexpr int k_most_rounds = 150;  // three seconds
constexpr int k_settle_rounds = 3;  // the focus change reaches the window first

gboolean poll_then_paste(gpointer data)
{
    auto* wait = static_cast<PasteWait*>(data);
    Display* x = x_display(wait->display);
    ++wait->rounds;
    // Checked again on each round, since the window can close while the modifiers are still held.
    if (!window_exists(wait->display, wait->window)) {
        wait->done(fail("붙여넣을 창이 닫혀서 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다."));
        return G_SOURCE_REMOVE;
    }
    // Rounds 1 and 2 always wait, so the keys go out after about 60 ms at the earliest. A modifier
    // still down would join the faked keys, making Ctrl+Shift+V out of Ctrl+V.
    if (wait->rounds < k_settle_rounds || modifier_held(x)) {
        if (wait->rounds < k_most_rounds) return G_SOURCE_CONTINUE;
        wait->done(fail("보조 키가 계속 눌려 있어 붙여넣지 않았습니다. 메모 내용은 클립보드에 있습니다."));
        return G_SOURCE_REMOVE;
    }
    KeyCode control = XKeysymToKeycode(x, XK_Control_L);
    KeyCode v = XKeysymToKeycode(x, XK_v);
    // XTest events go to whichever window has the focus, not to wait->window, which is why the
    // focus was moved first. Control has to enclose the whole press of v.
    XTestFakeKeyEvent(x, control, True, CurrentTime);
    XTestFakeKeyEvent(x, v, True, CurrentTime);
    XTestFakeKeyEvent(x, v, False, CurrentTime);
    XTestFakeKeyEvent(x, control, False, CurrentTime);
    XFlush(x);
    // Success means that the keys were sent; whether the target acted on them is not known here.
    wait->done({});
    return G_SOURCE_REMOVE;
}

}  // namespace

unsigned long x11_focused_window(GdkDisplay* display)
{
    Display* x = x_display(display);
    if (x == nullptr) return 0;
    if (window_manager_has_active_window(display)) {
        Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window found = 0;
        gdk_x11_display_error_trap_push(display);
        if (XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            // Xlib returns items of format 32 as longs, also where a long has 64 bits, so reading
            // a Window is right.
            found = *reinterpret_cast<Window*>(data);
        }
        if (data != nullptr) XFree(data);
        gdk_x11_display_error_trap_pop_ignored(display);
        // With no active window named, the X input focus below decides.
        if (found != 0) return found;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // PointerRoot and None are special values and no windows; both become 0, which
    // x11_paste_into() refuses.
    return focus == PointerRoot || focus == None ? 0 : focus;
}

void x11_paste_into(GdkDisplay* display, unsigned long window, std::function<void(Result<void>)> done)
{
    Display* x = x_display(display);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (x == nullptr || !XTestQueryExtension(x, &event, &error, &major, &minor)) {
        done(fail("이 화면에서는 키를 보낼 수 없어 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다."));
        return;
    }
    if (window == 0 || !window_exists(display, window)) {
        done(fail("붙여넣을 창이 닫혀서 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다."));
        return;
    }
    if (window_manager_has_active_window(display)) {
        // Window managers listen on the root window for this request, hence the root as
        // destination and the substructure masks.
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;  // from a tool acting for the user
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        // The window may have closed or been unmapped since the check above, which makes
        // XSetInputFocus raise an X error.
        gdk_x11_display_error_trap_push(display);
        XSetInputFocus(x, window, RevertToParent, CurrentTime);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    XFlush(x);
    auto* wait = new PasteWait{display, window, std::move(done)};
    g_timeout_add_full(G_PRIORITY_DEFAULT, k_poll_ms, poll_then_paste, wait,
                       [](gpointer data) { delete static_cast<PasteWait*>(data); });
}

}  // namespace norvane::desktop
