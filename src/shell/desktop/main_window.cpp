/*
 * Builds the program's GTK window around one WebKitGTK view and answers the calls its page makes.
 * A posted message arrives in on_command or on_window_call, is turned into a JSON object by
 * message_json, and is answered through a ScriptReplyResponder, which carries the answer to the
 * GTK main thread. In the other direction, on_size_allocate tells the page its new size by running
 * a script in it. The order in MainWindow::create matters: scheme, injected script, message
 * handlers and signals are all in place before the first load starts.
 */
#include "shell/desktop/main_window.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <string>

#include "platform/linux/gtk_main_thread.h"
#include "shell/desktop/bridge_script.h"
#include "shell/desktop/page_scheme.h"
#include "store/store_file.h"

#if NORVANE_AUTOMATION
#include "shell/desktop/automation.h"
#endif

namespace norvane::desktop {
namespace {

using nlohmann::json;

constexpr int k_default_width = 1200;  // logical pixels
constexpr int k_default_height = 860;
constexpr double k_largest_side = 32767;  // physical pixels, the X11 limit; anything larger is refused

// Invalid UTF-8 is replaced instead of raising an exception. That matters because this also runs
// in a destructor and inside catch blocks, with text such as error.what() whose encoding is not
// known.
std::string json_text(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// One page call's promise. Whatever thread answers, WebKit is only touched on
// the main thread, and a call that is dropped without an answer is rejected
// rather than left pending forever.
class ScriptReplyResponder final : public Responder {
public:
    // Takes its own references on the reply and the context, since the answer may come long after
    // the signal handler has returned. They are released in the task that answer() posts, not in
    // the destructor.
    ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)),
          m_context(JSC_CONTEXT(g_object_ref(context)))
    {
    }

    // Goes through the same path as a normal answer, so after an earlier resolve or reject it does
    // nothing. Because it runs for each responder, the task that drops the two references is
    // posted exactly once.
    ~ScriptReplyResponder() override { reject(json_text("명령이 응답 없이 끝났습니다.")); }

    void resolve(std::string json_text) override { answer(std::move(json_text), false); }
    void reject(std::string json_text) override { answer(std::move(json_text), true); }

private:
    void answer(std::string text, bool is_error)
    {
        // The exchange is atomic, so if two threads answer at the same moment one of them sees
        // false and goes on while the other returns.
        if (m_answered.exchange(true)) {
            return;  // a call has exactly one answer; later ones are dropped
        }
        // Copied to locals so that the task captures the pointers and not `this`; when called from
        // the destructor, the responder is gone by the time the task runs.
        WebKitScriptMessageReply* reply = m_reply;
        JSCContext* context = m_context;
        platform::run_on_gtk_main_thread([reply, context, text = std::move(text), is_error] {
            // A null value, whether from a rejection or from text that gave no value, takes the
            // error branch below, so the page's promise is settled either way.
            JSCValue* value = is_error ? nullptr : jsc_value_new_from_json(context, text.c_str());
            if (value != nullptr) {
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
            } else {
                // The fallback carries its own quotes because rejections are sent as JSON text,
                // like the strings that json_text makes.
                webkit_script_message_reply_return_error_message(
                    reply, is_error ? text.c_str() : "\"응답을 읽을 수 없습니다.\"");
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
    std::atomic<bool> m_answered{false};
};

// Converts the script value to text and parses it again. Callers get a JSON object or an error: a
// value with no JSON form, such as undefined, fails at the null check, and an array or a bare
// string fails at the object check.
Result<json> message_json(JSCValue* message)
{
    char* text = jsc_value_to_json(message, 0);
    if (text == nullptr) {
        return fail("호출 내용을 읽을 수 없습니다.");
    }
    // With exceptions turned off, a parse failure comes back as a discarded value, so g_free below
    // is reached for bad text too.
    json value = json::parse(text, nullptr, false);
    g_free(text);
    if (value.is_discarded() || !value.is_object()) {
        return fail("호출 내용을 읽을 수 없습니다.");
    }
    return value;
}

// Gives <base>/<app identifier>/webview. create() calls it with the user's data folder and again
// with the cache folder, which keeps the two kinds of files apart.
std::string data_folder(const char* base)
{
    std::string id{k_app_identifier};
    char* path = g_build_filename(base, id.c_str(), "webview", nullptr);
    std::string folder{path};
    g_free(path);
    return folder;
}

// Returning TRUE tells WebKit the decision was made here; FALSE leaves it to the default handling,
// which also covers response decisions.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // The window only ever shows the built-in page.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string origin = std::string{k_page_origin} + "/";
        if (uri == nullptr || !std::string_view{uri}.starts_with(origin)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// For this signal TRUE suppresses the menu and FALSE lets WebKit show it.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer)
{
    // Text fields keep their cut/copy/paste menu; the page itself has no browser menu.
    bool wanted = webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
    return wanted ? FALSE : TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer)
{
    // A crashed page process would leave the window blank for good; load the
    // page again (the memo list is in the store, the view state in local
    // storage), but not in a loop when it keeps crashing at once.
    static gint64 last_reload = 0;
    gint64 now = g_get_monotonic_time();
    // Times are in microseconds. A crash at 100 s reloads the page, one at 105 s does not, and one
    // at 111 s does again, because last_reload moves only when a reload happens. A process ended
    // through the API is left alone.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && now - last_reload > 10 * G_USEC_PER_SEC) {
        last_reload = now;
        webkit_web_view_load_uri(view, k_start_page);
    }
}

// Destroying the window fires its "destroy" signal, which create() ties to gtk_main_quit, so a
// close asked for by the page ends the main loop just as the window's own close button does.
void on_view_close(WebKitWebView*, gpointer window)
{
    gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace

Result<MainWindow*> MainWindow::create(CommandHandler handler, WindowOptions options)
{
    auto* self = new MainWindow(std::move(handler));  // lives as long as the program

    std::string data_dir = data_folder(g_get_user_data_dir());
    std::string cache_dir = data_folder(g_get_user_cache_dir());
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    self->m_context = webkit_web_context_new_with_website_data_manager(data);
    // The context holds its own reference to the data manager, so the local one can go.
    g_object_unref(data);
    webkit_web_context_set_cache_model(self->m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(self->m_context);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string source{bridge_script()};
    // Injected at document start, so the bridge exists before the page's own scripts run, and in
    // the top frame alone.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Both names must register, or the page could not reach the host. No message can arrive before
    // the signals below are connected, as nothing has been loaded yet.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, k_command_handler,
                                                                                nullptr) ||
        !webkit_user_content_manager_register_script_message_handler_with_reply(content, k_window_handler,
                                                                                nullptr)) {
        return fail("페이지와 연결할 통로를 만들 수 없습니다.");
    }
    // The part after "::" limits the signal to one handler name, which is how the two channels
    // reach different callbacks.
    g_signal_connect(content, (std::string{"script-message-with-reply-received::"} + k_command_handler).c_str(),
                     G_CALLBACK(on_command), self);
    g_signal_connect(content, (std::string{"script-message-with-reply-received::"} + k_window_handler).c_str(),
                     G_CALLBACK(on_window_call), self);

    // Built with g_object_new because the context and the automation flag can be set only at
    // construction.
    GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self->m_context,
                                          "user-content-manager", content, "is-controlled-by-automation",
                                          options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (view == nullptr || !WEBKIT_IS_WEB_VIEW(view)) {
        return fail("웹 뷰를 만들 수 없습니다.");
    }
    self->m_view = WEBKIT_WEB_VIEW(view);
    g_signal_connect(self->m_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(self->m_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(self->m_view, "size-allocate", G_CALLBACK(on_size_allocate), self);
    g_signal_connect(self->m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

    self->m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(self->m_window), "main");
    gtk_window_set_role(self->m_window, "main");
    gtk_window_set_title(self->m_window, "Norvane");
    gtk_window_set_default_size(self->m_window, k_default_width, k_default_height);
    // The container takes over the view's floating reference; from here the window owns the view.
    gtk_container_add(GTK_CONTAINER(self->m_window), GTK_WIDGET(self->m_view));
    g_signal_connect(self->m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Connected here and not with the other view signals because the callback needs the window as
    // its data.
    g_signal_connect(self->m_view, "close", G_CALLBACK(on_view_close), self->m_window);

#if NORVANE_AUTOMATION
    if (options.automation) {
        allow_automation(self->m_context, self->m_view);
    }
#endif

    // Kept after all signal connections and the automation setup, so the first page load already
    // runs under the navigation rules.
    webkit_web_view_load_uri(self->m_view, k_start_page);
    gtk_widget_show_all(GTK_WIDGET(self->m_window));
    gtk_window_present(self->m_window);
    gtk_widget_grab_focus(GTK_WIDGET(self->m_view));
    return self;
}

// Handles one command call. Returning TRUE says the reply is taken care of, even if it comes
// later: the handler receives a shared responder and may keep it. If it lets go of the responder
// without answering, the destructor rejects the call.
gboolean MainWindow::on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(message));
    Result<json> call = message_json(message);
    if (!call) {
        responder->reject(json_text(call.error()));
        return TRUE;
    }
    const json* command = call->contains("command") ? &(*call)["command"] : nullptr;
    if (command == nullptr || !command->is_string()) {
        responder->reject(json_text("호출에 명령 이름이 없습니다."));
        return TRUE;
    }
    std::string name = command->get<std::string>();
    // Missing args become an empty object; args of another type are passed on unchanged for the
    // handler to judge.
    json args = call->contains("args") ? (*call)["args"] : json::object();
    try {
        if (!self->m_handler(name, args, responder)) {
            responder->reject(json_text("알 수 없는 명령입니다: " + name));
        }
    } catch (const std::exception& error) {
        // If the handler answered before it threw, this rejection is dropped and the first answer
        // stands.
        responder->reject(json_text(std::string{"명령을 처리하지 못했습니다: "} + error.what()));
    }
    return TRUE;
}

gboolean MainWindow::on_window_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(message));
    Result<json> call = message_json(message);
    // An unreadable call or a missing operation leaves this empty, and the last branch below
    // rejects it. Both named branches can therefore use *call without another check.
    std::string operation = call && call->contains("operation") && (*call)["operation"].is_string()
                                ? (*call)["operation"].get<std::string>()
                                : std::string{};
    // GTK measures in logical pixels and the page in physical ones. At scale 2 a view of 1200 by
    // 860 is reported as 2400 by 1720.
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->m_view));

    if (operation == "innerSize") {
        GtkAllocation allocation;
        gtk_widget_get_allocation(GTK_WIDGET(self->m_view), &allocation);
        responder->resolve(json_text({{"width", allocation.width * scale}, {"height", allocation.height * scale}}));
    } else if (operation == "setInnerSize") {
        // A missing side reads as JSON null, which fails is_number() below.
        const json& width = (*call)["width"];
        const json& height = (*call)["height"];
        // Checked before any conversion to int, so lround never sees an infinite or huge number. 1
        // and 32767 pass; 0.5 and 32768 do not.
        auto usable = [](const json& side) {
            return side.is_number() && std::isfinite(side.get<double>()) && side.get<double>() >= 1 &&
                   side.get<double>() <= k_largest_side;
        };
        if (!usable(width) || !usable(height)) {
            responder->reject(json_text("창 크기가 올바르지 않습니다."));
            return TRUE;
        }
        // At scale 2, 1201 physical pixels become 601 (600.5 rounded up). The lower bound matters
        // for tiny sizes: 1 at scale 3 rounds to 0 and is raised to 1.
        auto logical = [scale](const json& side) {
            return std::max(1, static_cast<int>(std::lround(side.get<double>() / scale)));
        };
        gtk_window_resize(self->m_window, logical(width), logical(height));
        responder->resolve("null");
    } else {
        responder->reject(json_text("알 수 없는 창 작업입니다: " + operation));
    }
    return TRUE;
}

// Runs on each layout pass of the view, and compares physical sizes, so a change of scale alone is
// reported too. The remembered size starts at -1, which makes the first allocation count as a
// change.
void MainWindow::on_size_allocate(GtkWidget* view, GdkRectangle* allocation, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    int scale = gtk_widget_get_scale_factor(view);
    int width = allocation->width * scale;
    int height = allocation->height * scale;
    if (width == self->m_reported_width && height == self->m_reported_height) {
        return;
    }
    self->m_reported_width = width;
    self->m_reported_height = height;
    // The check for the function comes first because a resize can happen before the page has
    // defined it; the script then does nothing.
    std::string script = "window.__norvaneResized && window.__norvaneResized(" + std::to_string(width) + ", " +
                         std::to_string(height) + ");";
    webkit_web_view_evaluate_javascript(self->m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace norvane::desktop
