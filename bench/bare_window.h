/* What the bare references of the window benchmarks share: one GTK window of
 * 1200 x 860 (Norvane's default size) holding a WebKitGTK view and nothing
 * else. As with Norvane, only `automation` allows WebKit's automation, so
 * that WebKitWebDriver can start the program and set a scene up; without it
 * the view is a plain one, as Norvane's is for its user. */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

typedef struct {
    GtkWindow* window;
    WebKitWebView* view;
} BareWindow;

/* The window titled `name`, not yet shown; destroying it ends gtk_main(). */
BareWindow bare_window_new(const char* name, gboolean automation);

/* Shows the window in front with the keyboard in the view. */
void bare_window_show(BareWindow bare);
