/* Another program for the window tests, under the same X server:
 *   other_window field           a window titled "Other" with a focused text
 *                                field; prints "ready <xid>", then
 *                                "text <hex of UTF-8>" at each change
 *   other_window grab <key> <mods>  holds a key combination on the root window
 *                                (mods: letters c a s w for Ctrl, Alt, Shift,
 *                                Super); prints "grabbed" or "refused", stays
 *   other_window close <xid>     asks a window to close, as a window manager
 *                                does (WM_DELETE_WINDOW)
 */
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void print_text(GtkEditable* field, gpointer unused)
{
    (void)unused;
    const char* text = gtk_entry_get_text(GTK_ENTRY(field));
    printf("text ");
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) printf("%02x", *c);
    printf("\n");
    fflush(stdout);
}

static int show_field(void)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Other");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 80);
    GtkWidget* field = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), field);
    g_signal_connect(field, "changed", G_CALLBACK(print_text), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(field);
    gdk_display_sync(gdk_display_get_default());
    printf("ready 0x%lx\n", (unsigned long)gdk_x11_window_get_xid(gtk_widget_get_window(window)));
    fflush(stdout);
    gtk_main();
    return 0;
}

static int refused = 0;
static int on_x_error(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadAccess) refused = 1;
    return 0;
}

static int hold_keys(const char* key, const char* mods)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 2;
    unsigned int mask = 0;
    for (const char* m = mods; *m; ++m) {
        if (*m == 'c') mask |= ControlMask;
        if (*m == 'a') mask |= Mod1Mask;
        if (*m == 's') mask |= ShiftMask;
        if (*m == 'w') mask |= Mod4Mask;
    }
    XSetErrorHandler(on_x_error);
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    XGrabKey(display, code, mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    printf(refused ? "refused\n" : "grabbed\n");
    fflush(stdout);
    for (;;) pause();
}

static int ignore_x_error(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static int close_window(const char* id)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 2;
    /* One of a program's windows may be gone with the others. */
    XSetErrorHandler(ignore_x_error);
    Window window = (Window)strtoul(id, NULL, 0);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "field") == 0) {
        gtk_init(&argc, &argv);
        return show_field();
    }
    if (argc >= 4 && strcmp(argv[1], "grab") == 0) return hold_keys(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "close") == 0) return close_window(argv[2]);
    fprintf(stderr, "usage: other_window field | grab <key> <mods> | close <xid>\n");
    return 2;
}
