/*
 * Builds the window and view the bare programs share and later puts them on screen. The view gets
 * a web context of its own, and with automation on, that context's start signal leads to handlers
 * that name the session and hand it this same view. The signals are connected before the caller
 * loads a page.
 */
#include "bare_window.h"

static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer view)
{
    (void)session;
    return WEBKIT_WEB_VIEW(view);
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer view)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    /* The name travels on the context, as the signal's one user-data argument already carries the
       view. */
    webkit_application_info_set_name(info, g_object_get_data(G_OBJECT(context), "bare-name"));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

BareWindow bare_window_new(const char* name, gboolean automation)
{
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    /* Both properties can only be set at construction, so the view is made with g_object_new. */
    WebKitWebView* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation, NULL));
    if (automation) {
        g_object_set_data_full(G_OBJECT(context), "bare-name", g_strdup(name), g_free);
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), name);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 860);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    return (BareWindow){GTK_WINDOW(window), view};
}

void bare_window_show(BareWindow bare)
{
    gtk_widget_show_all(GTK_WIDGET(bare.window));
    gtk_window_present(bare.window);
    gtk_widget_grab_focus(GTK_WIDGET(bare.view));
}
