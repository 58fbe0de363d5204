/* The bare reference for the window benchmarks: one GTK window of 1200 x 860
 * with a WebKitGTK view showing the page file named on the command line, and
 * nothing else (no bridge, no page scheme, no store). As with Norvane, only
 * "--automation" allows WebKit's automation, so that WebKitWebDriver can start
 * and drive it the way it drives Norvane; started without it, the view is a
 * plain one, as Norvane's is for its user.
 *
 *   bare_page [--automation] /path/to/page.html
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer view)
{
    (void)session;
    return WEBKIT_WEB_VIEW(view);
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer view)
{
    (void)context;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "bare_page");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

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
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitWebView* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation, NULL));
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare_page");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 860);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(view, "close", G_CALLBACK(on_close), window);

    char* uri = g_filename_to_uri(argv[argc - 1], NULL, NULL);
    webkit_web_view_load_uri(view, uri);
    g_free(uri);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_main();
    return 0;
}
