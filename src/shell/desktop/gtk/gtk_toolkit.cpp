/*
 * Builds the GTK window around a WebKit view and carries calls both ways. Calls from the page
 * arrive on three message channels and are answered through a responder that hops back to the main
 * thread; news for the page goes out as small scripts run in the view. GTK and WebKit are touched
 * on the main thread only, so work that may come from a worker is posted there first. Two flags
 * steer the timing: one says the page has loaded and can take a status, the other that its first
 * command was answered and it can take a summon. Both fall back when a load starts.
 */
#include "shell/desktop/gtk/gtk_toolkit.h"

#include <gdk/gdkx.h>
#include <glib.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_identity.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/gtk_dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/linux/gtk_main_thread.h"
#include "platform/process_restart.h"
#include "shell/desktop/bridge_script.h"
#include "shell/desktop/gtk/page_scheme.h"
#include "shell/desktop/gtk/x11_hotkey.h"
#include "shell/desktop/gtk/x11_paste.h"
#include "shell/update/executable.h"
#include "shell/desktop/page_address.h"
#include "shell/desktop/store_watch.h"
#include "shell/desktop/window_rules.h"

#if NORVANE_AUTOMATION
#include "shell/desktop/gtk/automation.h"
#endif

namespace norvane::desktop {
namespace {

// Answers the page's promise on the main thread, whatever thread answered.
std::shared_ptr<Responder> script_reply_responder(WebKitScriptMessageReply* reply, JSCContext* context)
{
    // The message handler returns before the answer need be there, so both objects are kept alive
    // by a reference, which the job that delivers the answer gives back.
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    return std::make_shared<PageCallResponder>([reply, context](std::string text, bool is_error) {
        platform::run_on_gtk_main_thread([reply, context, text = std::move(text), is_error] {
            if (is_error) {
                webkit_script_message_reply_return_error_message(reply, text.c_str());
            } else {
                // A good answer reaches the page as a string value made in the page's own script
                // context; an error makes its promise fail instead.
                JSCValue* value = jsc_value_new_string(context, text.c_str());
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    });
}

std::string message_text(JSCValue* message)
{
    // A value with no JSON form, such as undefined, gives null here and is passed on as an empty
    // text. The text belongs to the caller and is freed after the copy.
    char* text = jsc_value_to_json(message, 0);
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

std::string data_folder(const char* base)
{
    std::string id{k_app_identifier};
    // With the base /home/kim/.cache this gives /home/kim/.cache, then the identifier, then
    // webview. The data and the cache folder differ only in their base.
    char* path = g_build_filename(base, id.c_str(), "webview", nullptr);
    std::string folder{path};
    g_free(path);
    return folder;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // The window only ever shows the built-in page.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // TRUE tells WebKit that the decision was made here; without the ignore call before it,
        // the request would be left hanging.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // A request without an address is refused like one that leads away from the page's origin.
        if (uri == nullptr || !is_page_address(uri, k_page_origin)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    // Allowed navigations and the other kinds of decision go on to WebKit's default handling.
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer)
{
    // Text fields keep their cut/copy/paste menu; the page itself has no browser menu.
    bool wanted = webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
    // TRUE keeps the menu from opening, FALSE lets WebKit show its own.
    return wanted ? FALSE : TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer)
{
    // A crashed page process would leave the window blank for good; load the
    // page again (the memo list is in the store, the view state in local
    // storage), but not in a loop when it keeps crashing at once.
    static gint64 last_reload = 0;
    gint64 now = g_get_monotonic_time();
    // Times are in microseconds of a clock that never jumps back. After a reload at 100 s, a crash
    // at 105 s is left alone and one at 111 s loads the page again, since the refused one does not
    // move the mark. A process ended by the program's own call is not brought back.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && now - last_reload > 10 * G_USEC_PER_SEC) {
        last_reload = now;
        webkit_web_view_load_uri(view, k_start_page);
    }
}

void on_view_close(WebKitWebView*, gpointer window)
{
    // Destroying the window directly skips its delete-event, so a close asked for by the page ends
    // the program even when the close button would only hide the window.
    gtk_widget_destroy(GTK_WIDGET(window));
}

// A desktop entry's Exec argument: quoted when it holds anything but plain
// characters, with the entry format's escapes.
std::string exec_argument(const std::string& path)
{
    // An empty path counts as not plain and comes out as a pair of quotes, so the argument does
    // not vanish from the line.
    bool plain = !path.empty();
    for (char c : path) {
        // Bytes from 0x80 up belong to UTF-8 letters and need no quotes; the cast matters where
        // char is signed and such bytes would compare as negative.
        if (!(g_ascii_isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '+' ||
              static_cast<unsigned char>(c) >= 0x80)) {
            plain = false;
        }
    }
    if (plain) return path;
    // Inside the quotes ", `, $ and \ take a backslash; the value is then a
    // string in which each backslash is written twice.
    std::string quoted = "\"";
    // The path /opt/a$b becomes "/opt/a\\$b" in the file: reading the value turns the two
    // backslashes into one, and reading the quoted argument turns that one and the $ into a plain
    // $. A backslash in the path has to pass both readings itself and so takes four.
    for (char c : path) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
        } else {
            if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
            quoted += c;
        }
    }
    return quoted + "\"";
}


}  // namespace

Result<void> GtkToolkit::start()
{
    // GTK's defaults; the command line is not GTK's to read. The program's
    // name is the desktop entry's id, so the launcher groups the window with
    // its entry: GTK gives it to Wayland as the app id, and on X11 it is both
    // halves of WM_CLASS (the entry's StartupWMClass).
    const std::string id{k_app_identifier};
    g_set_prgname(id.c_str());
    g_set_application_name("Norvane");
    // This form reports a missing display instead of ending the program as gtk_init would, so the
    // reason can reach the caller. A DISPLAY that is set but empty is reported as not set.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return fail(display != nullptr && *display != '\0'
                        ? "화면에 연결할 수 없습니다 (DISPLAY=" + std::string{display} + ")."
                        : std::string{"화면이 없습니다 (DISPLAY가 설정되지 않았습니다)."});
    }
    // After GTK's start-up, which sets the class from the program's name
    // with a capital first letter.
    gdk_set_program_class(id.c_str());
    // Must run on the thread that later runs the event loop, since on_ui_thread and the jobs
    // posted to the main thread go by what is remembered here.
    platform::remember_gtk_main_thread();
    return {};
}

bool GtkToolkit::hand_over_to_running_instance()
{
    // GTK's single-instance service: the first program owns the application
    // id on the session bus, and a later start becomes its remote. Windows
    // driven by automation in tests each stand alone.
    m_application = gtk_application_new(std::string{k_app_identifier}.c_str(),
                                        m_automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
    // Connected before the registration, so that a later start finds the handler in place as soon
    // as this program owns the id.
    g_signal_connect(m_application, "activate", G_CALLBACK(on_activate), this);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(m_application), nullptr, &error)) {
        // Without a session bus there is no one to ask; this program runs on its own.
        std::fprintf(stderr, "norvane: cannot tell whether Norvane already runs: %s\n",
                     error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    if (!g_application_get_is_remote(G_APPLICATION(m_application))) {
        return false;
    }
    // The running program's "activate" brings its window to the front; the
    // call waits until the message has been sent.
    g_application_activate(G_APPLICATION(m_application));
    // The caller leaves through _Exit, which runs no clean-up, so a message still queued on the
    // connection would be lost without this flush.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_application))) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return true;
}

void GtkToolkit::on_activate(GApplication*, gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    // A second start can come in while the window is still being built; there is nothing to raise
    // then, and the window is about to open by itself or stay hidden as asked.
    if (self->m_window != nullptr) {
        self->bring_to_front(GDK_CURRENT_TIME, false);
    }
}

std::unique_ptr<platform::Clipboard> GtkToolkit::make_clipboard()
{
    return std::make_unique<platform::GtkTextClipboard>();
}

bool GtkToolkit::on_ui_thread() const
{
    return platform::on_gtk_main_thread();
}

Result<bool> GtkToolkit::run_dialog(const platform::DialogRequest& request)
{
    return platform::run_message_dialog(request);
}

void GtkToolkit::run()
{
    // Returns after gtk_main_quit, which is called by quit and by the destruction of the window.
    gtk_main();
}

void GtkToolkit::restart()
{
    platform::restart_program();
}

Result<void> GtkToolkit::open_main_window(CommandHandler handler, HostControl& host, WindowStart start)
{
    // The page listens for the summon and can put the focus in its search
    // field once its first command (the memo list) has been answered: a summon
    // before that waits for it.
    m_handler = [this, handler = std::move(handler)](std::string_view command, const nlohmann::json& args,
                                                     PageHeld held, std::shared_ptr<Responder> responder) {
        // Each command that arrives before the first answer gets this wrapper, so whichever is
        // answered first makes the page ready. The answer may come from a worker, and the flags
        // and the view belong to the main thread, hence the posted job.
        if (!m_page_ready) {
            responder = answer_then(std::move(responder), [this] {
                platform::run_on_gtk_main_thread([this] {
                    m_page_ready = true;
                    if (m_summon_pending) {
                        // Cleared before the call, so that the other wrapped commands find nothing
                        // pending and the page is summoned once.
                        m_summon_pending = false;
                        std::string script = summoned_hook_call();
                        webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr);
                    }
                });
            });
        }
        return handler(command, args, held, std::move(responder));
    };
    // Kept for the close button and the settings channel, so the host has to outlive the event
    // loop.
    m_host = &host;

    std::string data_dir = data_folder(g_get_user_data_dir());
    std::string cache_dir = data_folder(g_get_user_cache_dir());
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    m_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // This model caches the least, which is enough for a view that stays on one built-in page.
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The scheme has to be known to the context before the first load, or the start page's address
    // would lead nowhere.
    register_page_scheme(m_context);

    Result<std::string> source = bridge_script(BridgeTransport::webkit_messages);
    if (!source) {
        return fail(source.error());
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Runs at document start, ahead of the page's own scripts, so they find the bridge already
    // there. Frames inside the page do not get it.
    WebKitUserScript* script =
        webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Registering fails when a name is already taken. All three channels are needed, so one
    // failure gives up the window, and the caller ends the start.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, k_command_channel,
                                                                                nullptr) ||
        !webkit_user_content_manager_register_script_message_handler_with_reply(content, k_window_channel,
                                                                                nullptr) ||
        !webkit_user_content_manager_register_script_message_handler_with_reply(content, k_settings_channel,
                                                                                nullptr)) {
        return fail("페이지와 연결할 통로를 만들 수 없습니다.");
    }
    // The part after the two colons is the channel's name and narrows the signal to it, so each
    // handler hears its own channel only.
    g_signal_connect(content, (std::string{"script-message-with-reply-received::"} + k_command_channel).c_str(),
                     G_CALLBACK(on_command), this);
    g_signal_connect(content, (std::string{"script-message-with-reply-received::"} + k_window_channel).c_str(),
                     G_CALLBACK(on_window_call), this);
    g_signal_connect(content, (std::string{"script-message-with-reply-received::"} + k_settings_channel).c_str(),
                     G_CALLBACK(on_settings_call), this);

    // These three properties can be set only while the view is being made, which is why the
    // general constructor is used. The container later takes over the view's floating reference.
    GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager",
                                          content, "is-controlled-by-automation", m_automation ? TRUE : FALSE,
                                          nullptr));
    g_object_unref(content);
    if (view == nullptr || !WEBKIT_IS_WEB_VIEW(view)) {
        return fail("웹 뷰를 만들 수 없습니다.");
    }
    m_view = WEBKIT_WEB_VIEW(view);
    // The page's own background from the first frame on, never a white flash.
    const GdkRGBA page_background{1.0, 247.0 / 255.0, 237.0 / 255.0, 1.0};  // #fff7ed
    webkit_web_view_set_background_color(m_view, &page_background);
    // The policy and the other handlers are connected before the load below, so they see the first
    // navigation too.
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(m_view, "size-allocate", G_CALLBACK(on_size_allocate), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);

    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(m_window), "main");
    gtk_window_set_role(m_window, "main");
    gtk_window_set_title(m_window, "Norvane");
    gtk_window_set_default_size(m_window, k_default_width, k_default_height);  // GTK scales logical pixels
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    // However the window is destroyed, the event loop ends with it and run returns.
    g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    // Left for another window, the user no longer came from the remembered one.
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                         static_cast<GtkToolkit*>(self)->m_summoned = false;
                         // FALSE lets GTK's own focus handling follow.
                         return FALSE;
                     }),
                     this);
    g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), m_window);

#if NORVANE_AUTOMATION
    if (m_automation) {
        allow_automation(m_context, m_view);
    }
#endif

    // Comes after the bridge, the channels and the signals: a page loaded sooner could miss its
    // bridge, and its load events could go unseen.
    webkit_web_view_load_uri(m_view, k_start_page);
    // Hidden (started at login), the page still loads, so that the first
    // summon shows it at once.
    gtk_widget_show_all(GTK_WIDGET(m_view));
    if (start == WindowStart::shown) {
        gtk_widget_show(GTK_WIDGET(m_window));
        gtk_window_present(m_window);
        gtk_widget_grab_focus(GTK_WIDGET(m_view));
    } else {
        // Realizing gives the window its X11 surface without putting it on the screen, so code
        // that asks for the surface finds one.
        gtk_widget_realize(GTK_WIDGET(m_window));
    }
    // The menu's items act on the window and the view, so both exist by now.
    make_tray_icon();
    return {};
}

void GtkToolkit::make_tray_icon()
{
    // Where no tray host runs the icon is simply not shown; closing still
    // hides the window, and a second start or the shortcut brings it back.
    AppIndicator* indicator = app_indicator_new(std::string{k_app_identifier}.c_str(),
                                                std::string{k_app_identifier}.c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator, "Norvane");
    GtkWidget* menu = gtk_menu_new();
    // Every item gets the toolkit as its callback data; the callbacks are plain functions, since
    // GTK's C signals cannot take a lambda with captures.
    auto add_item = [menu, this](const char* label, GCallback callback) {
        GtkWidget* item = gtk_menu_item_new_with_label(label);
        g_signal_connect(item, "activate", callback, this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    add_item("보드 열기", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                 static_cast<GtkToolkit*>(data)->bring_to_front(GDK_CURRENT_TIME, false);
             }));
    add_item("설정", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                 auto* self = static_cast<GtkToolkit*>(data);
                 // The window is raised before the page is told, so the settings open in view even
                 // when it was hidden in the tray.
                 self->bring_to_front(GDK_CURRENT_TIME, false);
                 std::string script = open_settings_hook_call();
                 webkit_web_view_evaluate_javascript(self->m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr);
             }));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    add_item("Norvane 종료", G_CALLBACK(+[](GtkMenuItem*, gpointer data) { static_cast<GtkToolkit*>(data)->quit(); }));
    // The items have to be shown themselves, or the menu would open empty.
    gtk_widget_show_all(menu);
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    m_tray = indicator;
}

void GtkToolkit::bring_to_front(guint32 time, bool by_shortcut)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    // Read before the window is shown below, after which the answer would always be yes.
    const bool visible = gtk_widget_get_visible(GTK_WIDGET(m_window));
    if (by_shortcut) {
        // The focus is asked for before the window is raised, because raising it moves the focus
        // here and the user's window could no longer be told.
        unsigned long focused = x11_focused_window(display);
        GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(m_window));
        // Summoned while already in front: keep the window the user came from before.
        if (focused != 0 && (own == nullptr || focused != gdk_x11_window_get_xid(own) || !visible)) {
            // With an editor in front, its window becomes the paste target. A second press while
            // this window has the focus leaves the editor remembered, and so does a focus of 0.
            m_previous_window = focused;
        }
        // Set for the shortcut alone; the tray and a second start do not set it. Hiding the window
        // or leaving it for another clears it again.
        m_summoned = true;
    }
    // The window may be hidden, minimised or merely behind others, and each of the next three
    // calls deals with one of these.
    gtk_widget_show(GTK_WIDGET(m_window));
    gtk_window_deiconify(m_window);
    // The time of the key press lets the window manager see that the user asked for this, where it
    // might otherwise refuse the focus.
    gtk_window_present_with_time(m_window, time);
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

void GtkToolkit::hide_window()
{
    // The remembered window is left as it is, only the claim that the user came from it is
    // dropped.
    m_summoned = false;
    gtk_widget_hide(GTK_WIDGET(m_window));
}

void GtkToolkit::on_summon(guint32 time)
{
    bring_to_front(time, true);
    // The pending mark is a flag and not a count, so several early presses lead to one call.
    if (!m_page_ready) {
        // Pressed while starting: the page hears of it once it is ready.
        m_summon_pending = true;
        return;
    }
    std::string script = summoned_hook_call();
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean GtkToolkit::on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    // FALSE lets GTK go on to destroy the window, which ends the program. This is also the way out
    // when no host has been set.
    if (self->m_host == nullptr || !self->m_host->close_hides_window()) return FALSE;
    self->hide_window();
    // The host is told after the window is gone from the screen, and TRUE then stops GTK from
    // destroying it.
    self->m_host->window_closed_to_tray();
    return TRUE;
}

void GtkToolkit::quit()
{
    // Ends the loop without asking whether closing should hide the window, so the tray's exit item
    // works under either setting.
    gtk_main_quit();
}

Result<void> GtkToolkit::bind_shortcut(const settings::Shortcut& shortcut)
{
    // Made at the first binding and reused for later ones, so a changed shortcut goes to the same
    // object. The time it reports travels on to the window manager.
    if (!m_hotkey) {
        m_hotkey = std::make_unique<X11Hotkey>([this](guint32 time) { on_summon(time); });
    }
    return m_hotkey->grab(shortcut);
}
Result<void> GtkToolkit::set_start_at_login(bool on)
{
    auto config = platform::make_system_folders()->roaming_app_data();
    if (!config) return fail("설정 폴더를 찾을 수 없어 로그인 시 시작을 바꾸지 못했습니다.");
    const std::filesystem::path entry = *config / "autostart" / (std::string{k_app_identifier} + ".desktop");
    auto failed = [](const std::string& detail) {
        return fail("로그인 시 시작을 바꾸지 못했습니다: " + detail);
    };
    // Removing an entry that is not there is no error, so switching off twice succeeds both times.
    if (!on) {
        std::error_code error;
        std::filesystem::remove(entry, error);
        if (error) return failed(error.message());
        return {};
    }
    // The program the package installed, or else this very file.
    Result<std::filesystem::path> self = update::installed_executable_path();
    if (!self) return failed(self.error());
    std::filesystem::path program = *self;
    if (update::update_route_for(program) == UpdateRoute::package_manager) program = "/usr/bin/norvane";
    // For /opt/norvane the line reads Exec=/opt/norvane --hidden. The option is the one the
    // start-up code looks for to keep the window out of sight at login.
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Norvane\n"
                             "Exec=" + exec_argument(program.string()) + " --hidden\n"
                             "Icon=" + std::string{k_app_identifier} + "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    // The autostart folder need not exist yet, and the entry cannot be written without it.
    if (auto made = platform::create_folders(entry.parent_path()); !made) return failed(made.error());
    // The entry is swapped in whole, so a login in the middle of the change reads the old one or
    // the new one, never half of one.
    if (auto written = platform::replace_file_atomically(entry, text); !written) return failed(written.error().text);
    return {};
}

void GtkToolkit::paste_into_previous_window()
{
    // The copy's answer may come from a worker, while the window and the remembered target belong
    // to the main thread.
    platform::run_on_gtk_main_thread([this] {
        const unsigned long target = m_previous_window;
        // Hidden first, so that the focus can go back to the other window before the keys are sent
        // to it.
        hide_window();
        x11_paste_into(gtk_widget_get_display(GTK_WIDGET(m_window)), target, [this](Result<void> pasted) {
            // A failed paste is told in the page's status; the copy itself has already been
            // answered as done.
            if (!pasted) show_status(pasted.error());
        });
    });
}

void GtkToolkit::show_status(std::string text)
{
    platform::run_on_gtk_main_thread([this, text = std::move(text)] {
        // Kept even when it can be sent at once: a text that comes too early waits here for the
        // end of the load, and a reloaded page gets the last one again. A newer text replaces an
        // older one.
        m_status = text;
        if (m_page_loaded) {
            send_status();
        }
    });
}

void GtkToolkit::watch_store_folder(const std::filesystem::path& folder,
                                    std::function<void(std::vector<std::string> names)> changed)
{
    auto watch = platform::watch_folder(folder, k_store_quiet, std::move(changed));
    // Without the watch the program still works, it just does not follow changes by others, so
    // this is a warning and not a failed start.
    if (!watch) {
        std::fprintf(stderr, "norvane: 메모 폴더의 변경을 지켜볼 수 없습니다: %s\n", watch.error().c_str());
        return;
    }
    // Held by the toolkit so that the watch outlasts this call.
    m_store_watch = std::move(*watch);
}

void GtkToolkit::tell_store_changed(std::string_view what)
{
    // Unlike a status text, a change told during a load is dropped and not kept for later.
    if (!m_page_loaded) return;
    std::string script = store_changed_hook_call(what);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkToolkit::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    // The page's script has run by the time its load finishes, so its
    // listener is there to take the text.
    auto* self = static_cast<GtkToolkit*>(data);
    // A reload brings a new script without its listeners, so statuses and summons have to wait
    // again as they did at the first start.
    if (event == WEBKIT_LOAD_STARTED) {
        self->m_page_loaded = false;
        self->m_page_ready = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        self->m_page_loaded = true;
        if (!self->m_status.empty()) {
            self->send_status();
        }

    }
}

void GtkToolkit::send_status()
{
    std::string script = status_hook_call(m_status);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

PhysicalSize GtkToolkit::inner_size() const
{
    // GTK counts in logical pixels and the page's window calls in physical ones: a view of 800 by
    // 600 at scale 2 is reported as 1600 by 1200.
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_view));
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(m_view), &allocation);
    return {allocation.width * scale, allocation.height * scale};
}

void GtkToolkit::set_inner_size(PhysicalSize size)
{
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_view));
    // The way back from inner_size. GTK's size leaves out the frame, and the view is the window's
    // only child, so sizing the window sizes the view.
    gtk_window_resize(m_window, to_logical(size.width, scale), to_logical(size.height, scale));
}

PhysicalSize GtkToolkit::work_area() const
{
    GtkWidget* window = GTK_WIDGET(m_window);
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkWindow* surface = gtk_widget_get_window(window);
    // The window's own monitor comes first, then the primary one, then the first in the list, as a
    // window without a surface has no monitor and some displays name no primary.
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    // With no monitor at all the largest permitted side is returned, so the screen adds no limit
    // of its own.
    if (monitor == nullptr) return {k_largest_side, k_largest_side};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // The frame (title bar, borders) has to fit on the screen too.
    int frame_width = 0;
    int frame_height = 0;
    if (surface != nullptr) {
        GdkRectangle outer{};
        gdk_window_get_frame_extents(surface, &outer);
        GtkAllocation inner{};
        gtk_widget_get_allocation(GTK_WIDGET(m_view), &inner);
        // The frame is what the outer size has beyond the view. Before the layout has settled the
        // difference can be negative, and it then counts as 0.
        frame_width = std::max(0, outer.width - inner.width);
        frame_height = std::max(0, outer.height - inner.height);
    }
    const double scale = gtk_widget_get_scale_factor(window);
    // An area of 1920 by 1040 with a frame of 2 by 40 leaves 1918 by 1000, which at scale 2 is
    // 3836 by 2000. The lower bound of 1 keeps a frame larger than the area from giving a zero or
    // negative size.
    return {to_physical(std::max(1, area.width - frame_width), scale),
            to_physical(std::max(1, area.height - frame_height), scale)};
}

gboolean GtkToolkit::on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    handle_command_call(self->m_handler, message_text(message),
                        script_reply_responder(reply, jsc_value_get_context(message)));
    // TRUE says that the message is taken care of; the answer itself may follow later through the
    // responder.
    return TRUE;
}

gboolean GtkToolkit::on_window_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    handle_window_call(*self, message_text(message), script_reply_responder(reply, jsc_value_get_context(message)));
    return TRUE;
}

gboolean GtkToolkit::on_settings_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    // Settings calls go to the host's control and not to the command handler, so they neither wait
    // for the first command nor make the page ready.
    handle_settings_call(self->m_host->settings_control(), message_text(message),
                         script_reply_responder(reply, jsc_value_get_context(message)));
    return TRUE;
}

void GtkToolkit::on_size_allocate(GtkWidget* view, GdkRectangle* allocation, gpointer data)
{
    auto* self = static_cast<GtkToolkit*>(data);
    int scale = gtk_widget_get_scale_factor(view);
    PhysicalSize size{allocation->width * scale, allocation->height * scale};
    // GTK allocates again on many layouts that change nothing, and the page hears only of a size
    // that differs from the last. The comparison is in physical pixels, so a new scale counts as a
    // change too.
    if (!self->m_resizes.changed(size)) {
        return;
    }
    std::string script = resized_hook_call(size);
    webkit_web_view_evaluate_javascript(self->m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace norvane::desktop
