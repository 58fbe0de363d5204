/*
 * Hands an existing view to WebKit's automation: once a session starts on the context, its handler
 * describes the program to the session and then answers each request for a window with that view,
 * which travels along as the signals' user data.
 */
#include "shell/desktop/gtk/automation.h"

#include <string>

#include "app_identity.h"

namespace norvane::desktop {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view)
{
    return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string{k_app_name}.c_str());
    webkit_application_info_set_version(info, k_app_version_major, k_app_version_minor, k_app_version_patch);
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference by now, so this one is given up.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* view)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace norvane::desktop
