/* The bare reference for the window benchmarks: one GTK window of 1200 x 860
 * with a WebKitGTK view showing the page file named on the command line, and
 * nothing else (no bridge, no page scheme, no store); see bare_window.h.
 *
 *   bare_page [--automation] /path/to/page.html
 */
#include "bare_window.h"

static void on_close(WebKitWebView* view, gpointer window)
{
    (void)view;
    gtk_widget_destroy(GTK_WIDGET(window));
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    gboolean automation = FALSE;
    for (int i = 1; i < argc - 1; i++) {
        if (g_strcmp0(argv[i], "--automation") == 0) automation = TRUE;
    }
    if (argc < 2 || g_strcmp0(argv[argc - 1], "--automation") == 0) {
        g_printerr("usage: bare_page [--automation] PAGE.html\n");
        return 2;
    }
    BareWindow bare = bare_window_new("bare_page", automation);
    g_signal_connect(bare.view, "close", G_CALLBACK(on_close), bare.window);

    char* uri = g_filename_to_uri(argv[argc - 1], NULL, NULL);
    webkit_web_view_load_uri(bare.view, uri);
    g_free(uri);
    bare_window_show(bare);
    gtk_main();
    return 0;
}
