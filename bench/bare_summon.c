/* The bare reference for bench/summon_latency.js: one GTK window of 1200 x 860
 * with a WebKitGTK view of one text field, and nothing else. Ctrl+Alt+M
 * (grabbed on the X root window with Caps Lock and Num Lock on and off, as
 * Norvane grabs it) shows the window, brings it to the front with the
 * shortcut's event time, and puts the focus in the field with its text
 * selected; closing the window hides it. The window is bare_window.h's.
 *
 *   bare_summon [--automation]
 */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "bare_window.h"

/* The field stands where Norvane's search field stands, near the bottom. */
static const char* k_page =
    "<!doctype html><html lang=\"ko\"><head><meta charset=\"UTF-8\"><title>bare_summon</title><style>"
    "html, body { margin: 0; height: 100%; background: #f8fafc; font: 16px sans-serif; }"
    "#field { position: fixed; left: 24px; bottom: 20px; width: 480px; height: 40px; padding: 0 12px;"
    " border: 1px solid #cbd5e1; border-radius: 10px; font: inherit; background: #ffffff; }"
    "</style></head><body><input id=\"field\" type=\"search\"></body></html>";

static const char* k_focus_field = "const field = document.getElementById('field'); field.focus(); field.select();";

static const unsigned int k_lock_masks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

typedef struct {
    GtkWindow* window;
    WebKitWebView* view;
    int keycode;
    unsigned int modifiers;
} Bare;

static void summon(Bare* bare, guint32 time)
{
    gtk_widget_show(GTK_WIDGET(bare->window));
    gtk_window_deiconify(bare->window);
    gtk_window_present_with_time(bare->window, time);
    gtk_widget_grab_focus(GTK_WIDGET(bare->view));
    webkit_web_view_evaluate_javascript(bare->view, k_focus_field, -1, NULL, NULL, NULL, NULL, NULL);
}

static GdkFilterReturn on_root_event(GdkXEvent* event, GdkEvent* unused, gpointer data)
{
    (void)unused;
    Bare* bare = data;
    const XEvent* x = event;
    if (x->type != KeyPress || (int)x->xkey.keycode != bare->keycode ||
        (x->xkey.state & ~(unsigned int)(LockMask | Mod2Mask)) != bare->modifiers) {
        return GDK_FILTER_CONTINUE;
    }
    summon(bare, (guint32)x->xkey.time);
    return GDK_FILTER_REMOVE;
}

/* Grabs Ctrl+Alt+M on the root window; FALSE when another client holds it. */
static gboolean grab_shortcut(Bare* bare)
{
    GdkDisplay* display = gdk_display_get_default();
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    bare->keycode = XKeysymToKeycode(x, XStringToKeysym("m"));
    bare->modifiers = ControlMask | Mod1Mask;
    gdk_x11_display_error_trap_push(display);
    for (size_t i = 0; i < G_N_ELEMENTS(k_lock_masks); i++) {
        XGrabKey(x, bare->keycode, bare->modifiers | k_lock_masks[i], DefaultRootWindow(x), False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(display) != 0) return FALSE;
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, bare);
    return TRUE;
}

static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer data)
{
    (void)event;
    (void)data;
    gtk_widget_hide(window);
    return TRUE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    gboolean automation = argc == 2 && g_strcmp0(argv[1], "--automation") == 0;
    if (argc > 2 || (argc == 2 && !automation)) {
        g_printerr("usage: bare_summon [--automation]\n");
        return 2;
    }
    BareWindow window = bare_window_new("bare_summon", automation);
    g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), NULL);
    webkit_web_view_load_html(window.view, k_page, NULL);
    bare_window_show(window);

    Bare bare = {window.window, window.view, 0, 0};
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()) || !grab_shortcut(&bare)) {
        g_printerr("bare_summon: cannot grab Ctrl+Alt+M (another program holds it)\n");
        return 1;
    }
    gtk_main();
    return 0;
}
