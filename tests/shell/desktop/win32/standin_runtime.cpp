// A stand-in for the WebView2 runtime's client DLL, for the host's tests under
// wine, where the real runtime does not run. Built from the program's own
// declarations in platform/windows/webview2.h.

#include "standin_runtime.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/win32_text.h"
#include "platform/windows/webview2.h"
#include "shell/desktop/win32/com_handler.h"

using namespace norvane::webview2;
using norvane::platform::win32::to_utf8;

namespace {

// The host's calls enter through the exported creation function, which leads to an Environment,
// then a Controller, then a WebView, and each call is written to shared globals as it arrives. The
// `standin_` functions read those globals back or raise events on the handlers the host registered
// with the view. Completions go through `later`, so a test must pump messages to see them, while
// most events a test raises call the handler directly. The environment must be created first,
// since that sets the UI thread and the GPU state which later calls are judged by.
std::string g_log;
std::vector<std::wstring> g_posted;
std::wstring g_script;
std::vector<std::wstring> g_filters;
DWORD g_ui_thread = 0;
int g_posts_off_thread = 0;
// The faults played (standin_set_faults), and whether the browser of the
// environment made last runs with its GPU turned off.
std::string g_faults = [] {
    // Read once, while the DLL's globals are set up. The null check matters because building a
    // std::string from a null pointer is undefined.
    const char* set = std::getenv("NORVANE_STANDIN_FAULTS");
    return std::string{set != nullptr ? set : ""};
}();
// Set anew by each environment creation from its browser arguments. While true, it disarms the
// faults "gpu-at-start" and "no-paint".
bool g_gpu_off = false;

// Compares whole comma-separated names, so a prefix does not count and spaces are not trimmed.
// With "gpu-at-start,no-paint" the comma is at 12: the first piece is characters 0 to 11, and the
// rest starts at 13 as "no-paint". No further comma gives npos, which makes substr take all that
// is left and then ends the loop.
bool playing(std::string_view fault)
{
    std::string_view rest = g_faults;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == fault) return true;
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return false;
}

// Rebuilds the list without the named fault, so "environment-fails-once,no-paint" becomes
// "no-paint". Every occurrence goes, and a name that is not listed changes nothing.
void stop_playing(std::string_view fault)
{
    std::string kept;
    std::string_view rest = g_faults;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view one = rest.substr(0, comma);
        if (one != fault) kept += (kept.empty() ? "" : ",") + std::string{one};
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    // Assigned only after the loop, because `rest` is a view into g_faults and would dangle if the
    // string changed earlier.
    g_faults = kept;
}

void log_line(const std::string& line)
{
    g_log += line;
    g_log += '\n';
}

// COM strings handed out through an out parameter belong to the caller, who frees them with
// CoTaskMemFree, so they must come from CoTaskMemAlloc and not from new. The extra character is
// the terminating null.
LPWSTR task_copy(const std::wstring& text)
{
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Completions come later, from the calling thread's message loop, as the
// runtime's do: a message-only window runs them.
constexpr UINT k_run = WM_APP + 7;

LRESULT CALLBACK later_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == k_run) {
        // Takes back ownership of the function that `later` allocated, so it is deleted once it
        // has run, even if the call throws.
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Queues work and returns before it runs. The closure travels as a raw pointer in LPARAM and is
// freed by later_procedure. Whatever it captures must stay alive until then, which is why callers
// take a reference before queuing and release it inside the closure.
void later(std::function<void()> work)
{
    // Made once, on the first call. A window belongs to the thread that created it, so work queued
    // afterwards runs in that same thread's message loop.
    static HWND window = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = later_procedure;
        window_class.hInstance = ::GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"NorvaneStandinRuntime";
        ::RegisterClassW(&window_class);
        return ::CreateWindowExW(0, L"NorvaneStandinRuntime", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 window_class.hInstance, nullptr);
    }();
    ::PostMessageW(window, k_run, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// IUnknown for the stand-in's objects: the host's own.
template <class Interface>
using Object = norvane::desktop::ComObject<Interface>;

// Replaces an owned COM pointer. The new value gains its reference before the old one loses its
// own, so storing the object already held cannot destroy it in between. A null value just empties
// the slot; callers then name T explicitly, because it cannot be deduced from nullptr.
template <class T>
void hold(T*& slot, T* value)
{
    if (value != nullptr) {
        value->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = value;
}

// Settings are logged but not stored, so a test checks them through lines such as
// "Settings.put_IsStatusBarEnabled 0". Each get_Settings call makes a new object.
class Settings final : public Object<ICoreWebView2Settings> {
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) override { return put("IsWebMessageEnabled", on); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return put("IsStatusBarEnabled", on); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override { return put("AreDevToolsEnabled", on); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override
    {
        return put("AreDefaultContextMenusEnabled", on);
    }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) override { return put("AreHostObjectsAllowed", on); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return put("IsZoomControlEnabled", on); }

    HRESULT put(const char* name, BOOL on)
    {
        log_line(std::string{"Settings.put_"} + name + " " + (on ? "1" : "0"));
        return S_OK;
    }
};

// Holds the host's answer in plain fields, filled by Environment::CreateWebResourceResponse and
// read by standin_request. The body is a byte string with its own length, so it may contain zero
// bytes.
class Response final : public Object<ICoreWebView2WebResourceResponse> {
public:
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    explicit MessageArgs(std::wstring json) : m_json(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override
    {
        *json = task_copy(m_json);
        return S_OK;
    }

private:
    std::wstring m_json;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override
    {
        *uri = task_copy(m_uri);
        return S_OK;
    }

private:
    std::wstring m_uri;
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::wstring uri) : m_uri(std::move(uri)) {}
    // Drops the reference taken in put_Response, which frees the answer unless someone else still
    // holds it.
    ~ResourceArgs() override { hold<Response>(response, nullptr); }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override
    {
        *request = new Request(m_uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* answer) override
    {
        // The downcast relies on the host passing back an object made by
        // CreateWebResourceResponse, the place where answers are created here. A second call
        // replaces the first answer.
        hold(response, static_cast<Response*>(answer));
        return S_OK;
    }
    Response* response = nullptr;

private:
    std::wstring m_uri;
};

class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationArgs(std::wstring uri) : m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override
    {
        *uri = task_copy(m_uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override
    {
        cancel = value;
        return S_OK;
    }
    // Stays FALSE when the handler never calls put_Cancel, so a navigation counts as allowed by
    // default. standin_navigate reads it after the handler returns.
    BOOL cancel = FALSE;

private:
    std::wstring m_uri;
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(ProcessFailedKind kind) : m_kind(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override
    {
        *kind = m_kind;
        return S_OK;
    }

private:
    ProcessFailedKind m_kind;
};

class CompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override
    {
        *success = TRUE;
        return S_OK;
    }
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override
    {
        handled = value;
        return S_OK;
    }
    // Read by standin_open_window after the handler returns; a handler that leaves it alone counts
    // as not having handled the window.
    BOOL handled = FALSE;
};

class WebView;
// The view that the test hooks act on. It is not an owning pointer: Controller's constructor sets
// it and the view's destructor clears it, so hooks must check it for null.
WebView* g_view = nullptr;

class WebView final : public Object<ICoreWebView2> {
public:
    ~WebView() override
    {
        hold<ICoreWebView2NavigationStartingEventHandler>(navigation, nullptr);
        hold<ICoreWebView2NewWindowRequestedEventHandler>(new_window, nullptr);
        hold<ICoreWebView2WebResourceRequestedEventHandler>(resources, nullptr);
        hold<ICoreWebView2WebMessageReceivedEventHandler>(messages, nullptr);
        hold<ICoreWebView2ProcessFailedEventHandler>(process_failed, nullptr);
        hold<ICoreWebView2NavigationCompletedEventHandler>(completed, nullptr);
        // Clears the pointer only if it still names this view. If a second controller was made
        // before the first view died, the pointer already names the newer view and must survive.
        if (g_view == this) {
            g_view = nullptr;
        }
    }
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override
    {
        log_line("WebView.get_Settings");
        *settings = new Settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override
    {
        log_line("WebView.Navigate " + to_utf8(uri));
        load_page();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override
    {
        log_line("WebView.Reload");
        load_page();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override
    {
        log_line("WebView.add_NavigationCompleted");
        // One handler is kept for each event, so registering again replaces the earlier one. The
        // token is a fixed number that differs from event to event.
        hold(completed, handler);
        token->value = 5;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override
    {
        log_line("WebView.add_ProcessFailed");
        hold(process_failed, handler);
        token->value = 6;
        return S_OK;
    }

    // Raises ProcessFailed as the runtime does: later, from the message loop.
    void fail_process(ProcessFailedKind kind)
    {
        // Keeps the view alive until the queued closure has run, even if the host lets go of its
        // controller meanwhile. The closure gives the reference back as its last step.
        AddRef();
        later([this, kind] {
            // Tested when the closure runs, not when it is queued, so a handler added in between
            // still receives the event.
            if (process_failed != nullptr) {
                auto* args = new ProcessFailedArgs(kind);
                process_failed->Invoke(this, args);
                args->Release();
            }
            Release();
        });
    }

    // The page loads: completed later, unless the GPU is made to fail or
    // the page never to show while the GPU is on.
    void load_page()
    {
        // Comes before "no-paint", so with both faults listed the process failure is raised.
        // Either way no completion follows. An environment created with --disable-gpu skips both
        // tests and completes normally.
        if (!g_gpu_off && playing("gpu-at-start")) {
            fail_process(ProcessFailedKind::gpu_process_exited);
            return;
        }
        if (!g_gpu_off && playing("no-paint")) return;
        AddRef();
        later([this] {
            if (completed != nullptr) {
                auto* args = new CompletedArgs;
                completed->Invoke(this, args);
                args->Release();
            }
            Release();
        });
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        log_line("WebView.add_NavigationStarting");
        hold(navigation, handler);
        token->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override
    {
        log_line("WebView.AddScriptToExecuteOnDocumentCreated");
        // Copied at once, and only the latest script is kept. The completion handler must not be
        // null, since it is referenced without a check.
        g_script = script;
        handler->AddRef();
        later([handler] {
            handler->Invoke(S_OK, L"script-1");
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override
    {
        g_posted.emplace_back(json);
        // Compared with the thread that last created an environment. The message is recorded
        // either way; only the count differs.
        if (::GetCurrentThreadId() != g_ui_thread) {
            ++g_posts_off_thread;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        log_line("WebView.add_WebMessageReceived");
        hold(messages, handler);
        token->value = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        log_line("WebView.add_NewWindowRequested");
        hold(new_window, handler);
        token->value = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        log_line("WebView.add_WebResourceRequested");
        hold(resources, handler);
        token->value = 4;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override
    {
        log_line("WebView.AddWebResourceRequestedFilter " + to_utf8(uri) + " " + std::to_string(context));
        // The context goes to the log only; standin_request matches on the URI alone.
        g_filters.emplace_back(uri);
        return S_OK;
    }

    // Each handler is null until the host registers one. A non-null pointer owns a reference,
    // released by the destructor or when replaced.
    ICoreWebView2NavigationStartingEventHandler* navigation = nullptr;
    ICoreWebView2NewWindowRequestedEventHandler* new_window = nullptr;
    ICoreWebView2WebResourceRequestedEventHandler* resources = nullptr;
    ICoreWebView2WebMessageReceivedEventHandler* messages = nullptr;
    ICoreWebView2ProcessFailedEventHandler* process_failed = nullptr;
    ICoreWebView2NavigationCompletedEventHandler* completed = nullptr;
};

class Controller final : public Object<ICoreWebView2Controller> {
public:
    // The controller owns the view's first reference and makes it the current view at once, so the
    // newest controller is the one the hooks reach.
    Controller() : m_view(new WebView) { g_view = m_view; }
    ~Controller() override { m_view->Release(); }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override
    {
        log_line(std::string{"Controller.put_IsVisible "} + (visible ? "1" : "0"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override
    {
        // Logs the size, not the position: left 10, top 20, right 810, bottom 620 gives "800x600".
        log_line("Controller.put_Bounds " + std::to_string(bounds.right - bounds.left) + "x" +
                 std::to_string(bounds.bottom - bounds.top));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override
    {
        log_line("Controller.MoveFocus " + std::to_string(reason));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        // Only logs. The view and its handlers stay until the last references are released, so
        // hooks can still raise events after Close.
        log_line("Controller.Close");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override
    {
        log_line("Controller.NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override
    {
        log_line("Controller.get_CoreWebView2");
        // The controller keeps its own reference, so the caller needs a separate one to release.
        m_view->AddRef();
        *view = m_view;
        return S_OK;
    }

private:
    WebView* m_view;
};

// A controller held until its parent window goes: the parent's window
// procedure is wrapped to see it go, and the completion then arrives as the
// runtime's does, from the message loop, with E_ABORT.
HWND g_held_parent = nullptr;
// The procedure that was in place before watch_parent. One parent can be held at a time, as all
// three variables are single slots.
WNDPROC g_parent_procedure = nullptr;
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* g_held_handler = nullptr;

LRESULT CALLBACK watch_parent(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC original = g_parent_procedure;
    // Acts on the held parent's WM_DESTROY alone. The slots are emptied and the old procedure is
    // put back before the completion is queued, so the abort is delivered once. The handler's
    // reference moves into the closure, which releases it after Invoke.
    if (message == WM_DESTROY && window == g_held_parent && g_held_handler != nullptr) {
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler = g_held_handler;
        g_held_handler = nullptr;
        g_held_parent = nullptr;
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        later([handler] {
            log_line("Environment.CreateCoreWebView2Controller aborted");
            handler->Invoke(E_ABORT, nullptr);
            handler->Release();
        });
    }
    // Every message still reaches the parent's own procedure, WM_DESTROY included. CallWindowProcW
    // is needed because the value SetWindowLongPtrW returned may be a special handle, not a plain
    // function address.
    return ::CallWindowProcW(original, window, message, wparam, lparam);
}

// Takes over the reference its caller added to the handler. Nothing completes until the parent is
// destroyed.
void wait_for_window_gone(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    g_held_parent = parent;
    g_held_handler = handler;
    g_parent_procedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch_parent)));
}

class Environment final : public Object<ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override
    {
        log_line(std::string{"Environment.CreateCoreWebView2Controller "} + (::IsWindow(parent) ? "window" : "none"));
        // Balanced by the Release after Invoke, here or in watch_parent; without it the handler
        // could be gone before the completion arrives.
        handler->AddRef();
        if (playing("hold-controller")) {
            // As the runtime does when the parent window goes away first.
            wait_for_window_gone(parent, handler);
            return S_OK;
        }
        later([handler] {
            auto* controller = new Controller;
            handler->Invoke(S_OK, controller);
            controller->Release();
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override
    {
        auto* answer = new Response;
        answer->status = status;
        answer->reason = reason != nullptr ? reason : L"";
        answer->headers = headers != nullptr ? headers : L"";
        if (content != nullptr) {
            LARGE_INTEGER start{};
            // Rewinds first, because a stream the host has just written may be positioned at its
            // end and would read as empty.
            content->Seek(start, STREAM_SEEK_SET, nullptr);
            char buffer[4096];
            ULONG read = 0;
            // Copies the whole body now, so the stream is not needed afterwards. A body of 10000
            // bytes arrives as 4096, 4096 and 1808, and a read of zero bytes or a failure ends the
            // loop.
            while (SUCCEEDED(content->Read(buffer, sizeof buffer, &read)) && read > 0) {
                answer->body.append(buffer, read);
            }
        }
        *response = answer;
        return S_OK;
    }
};

bool matches(const std::wstring& filter, const std::wstring& uri)
{
    // Filters here end in "*" or match whole.
    if (!filter.empty() && filter.back() == L'*') {
        // Compares everything before the star: "app:*" checks the first four characters, so
        // "app:index" matches and "ap" does not. A lone "*" matches every URI.
        return uri.compare(0, filter.size() - 1, filter, 0, filter.size() - 1) == 0;
    }
    return uri == filter;
}

// Kept after standin_request returns, because the StandinResponse it gave out points into this
// object's answer.
ResourceArgs* g_last_request = nullptr;
// A snapshot for standin_log, so the returned pointer is not disturbed when further calls grow
// g_log. The next standin_log call replaces it.
std::string g_log_copy;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    // Stays empty if there are no options, the interface is not supported or no arguments are set.
    // The log line below still tells null options from options without arguments.
    std::string arguments;
    if (options != nullptr) {
        ICoreWebView2EnvironmentOptions* asked = nullptr;
        if (SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&asked)))) {
            LPWSTR value = nullptr;
            if (SUCCEEDED(asked->get_AdditionalBrowserArguments(&value)) && value != nullptr) {
                arguments = to_utf8(value);
            }
            ::CoTaskMemFree(value);
            asked->Release();
        }
    }
    // Logged before the handler is checked, so a call refused with E_POINTER is recorded too.
    log_line(std::string{"CreateWebViewEnvironmentWithOptionsInternal "} + (check_running_instance ? "1" : "0") + " " +
             std::to_string(runtime_type) + " " + (user_data_folder != nullptr ? to_utf8(user_data_folder) : "") +
             (options != nullptr ? " options " + arguments : " no-options"));
    if (handler == nullptr) {
        return E_POINTER;
    }
    g_ui_thread = ::GetCurrentThreadId();
    g_gpu_off = arguments.find("--disable-gpu") != std::string::npos;
    handler->AddRef();
    HRESULT refusal = S_OK;
    if (playing("environment-fails-once")) {
        // Removed before the completion is queued, so a retry is not failed again by this fault.
        // If "environment-refused" is listed as well, the first attempt gives E_FAIL and the next
        // E_ACCESSDENIED.
        stop_playing("environment-fails-once");
        refusal = E_FAIL;
    } else if (playing("environment-refused")) {
        refusal = E_ACCESSDENIED;
    }
    if (FAILED(refusal)) {
        later([handler, refusal] {
            handler->Invoke(refusal, nullptr);
            handler->Release();
        });
        // The call itself succeeds even when creation is refused; the host learns of the failure
        // only through its handler.
        return S_OK;
    }
    later([handler] {
        auto* environment = new Environment;
        handler->Invoke(S_OK, environment);
        environment->Release();
        handler->Release();
    });
    return S_OK;
}

extern "C" {

const char* standin_log()
{
    g_log_copy = g_log;
    return g_log_copy.c_str();
}

HRESULT standin_post_from_page(const wchar_t* json)
{
    if (g_view == nullptr || g_view->messages == nullptr) {
        return E_UNEXPECTED;
    }
    auto* args = new MessageArgs(json);
    // Runs the host's handler directly, before this function returns, and passes its result on.
    // E_UNEXPECTED can therefore also mean that no view or no handler was there.
    HRESULT result = g_view->messages->Invoke(g_view, args);
    args->Release();
    return result;
}

int standin_posted_count()
{
    return static_cast<int>(g_posted.size());
}

const wchar_t* standin_posted(int index)
{
    // Null for an index outside the list. The pointer leads into g_posted, so it should be read
    // before another message is posted or standin_reset is called.
    return index >= 0 && index < standin_posted_count() ? g_posted[static_cast<std::size_t>(index)].c_str() : nullptr;
}

StandinResponse standin_request(const wchar_t* uri)
{
    // Frees the previous answer first, so its pointers become invalid even if this request matches
    // no filter.
    hold<ResourceArgs>(g_last_request, nullptr);
    StandinResponse none{0, L"", L"", "", 0};
    bool filtered = false;
    for (const std::wstring& filter : g_filters) {
        filtered = filtered || matches(filter, uri);
    }
    if (g_view == nullptr || g_view->resources == nullptr || !filtered) {
        return none;  // the runtime would go to the network
    }
    g_last_request = new ResourceArgs(uri);
    g_view->resources->Invoke(g_view, g_last_request);
    Response* answer = g_last_request->response;
    if (answer == nullptr) {
        return none;
    }
    return {answer->status, answer->reason.c_str(), answer->headers.c_str(), answer->body.data(),
            static_cast<unsigned long>(answer->body.size())};
}

BOOL standin_navigate(const wchar_t* uri)
{
    // FALSE covers a missing view or handler as well as a navigation the host let through. Only
    // the starting event is raised; no page load or completion follows.
    if (g_view == nullptr || g_view->navigation == nullptr) {
        return FALSE;
    }
    auto* args = new NavigationArgs(uri);
    g_view->navigation->Invoke(g_view, args);
    BOOL cancelled = args->cancel;
    args->Release();
    return cancelled;
}

BOOL standin_open_window()
{
    if (g_view == nullptr || g_view->new_window == nullptr) {
        return FALSE;
    }
    auto* args = new NewWindowArgs;
    g_view->new_window->Invoke(g_view, args);
    BOOL handled = args->handled;
    args->Release();
    return handled;
}

int standin_posts_off_thread()
{
    return g_posts_off_thread;
}

const wchar_t* standin_document_script()
{
    return g_script.c_str();
}

HRESULT standin_process_failed(int kind)
{
    if (g_view == nullptr) {
        return E_UNEXPECTED;
    }
    // S_OK means the event was queued, not that a handler received it. The test must run the
    // message loop before looking for the effect.
    g_view->fail_process(static_cast<ProcessFailedKind>(kind));
    return S_OK;
}

void standin_set_faults(const char* faults)
{
    // Replaces the whole list; null or an empty string turns all faults off.
    g_faults = faults != nullptr ? faults : "";
}

// Clears the records only. The fault list, the GPU state, the current view and a held controller
// stay as they are, so a test that set faults must clear them itself. Pointers from the last
// standin_request become invalid.
void standin_reset()
{
    g_log.clear();
    g_posted.clear();
    g_script.clear();
    g_filters.clear();
    g_posts_off_thread = 0;
    hold<ResourceArgs>(g_last_request, nullptr);
}
}
