#include "shell/desktop/win32/win32_toolkit.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app_identity.h"
#include "platform/windows/single_instance.h"
#include "platform/windows/task_dialogs.h"
#include "platform/windows/win32_text.h"
#include "shell/desktop/bridge_script.h"
#include "shell/desktop/message_channel.h"
#include "shell/desktop/page_address.h"
#include "shell/desktop/store_watch.h"
#include "shell/desktop/window_rules.h"

namespace norvane::desktop {
namespace {

using namespace webview2;
using platform::win32::hresult_text;
using platform::win32::os_error_text;
using platform::win32::to_utf16;
using platform::win32::to_utf8;

// Work posted to the window's thread: lparam holds a std::function<void()>*.
constexpr UINT k_run_posted = WM_APP + 1;
constexpr int k_summon_hotkey = 1;  // Ctrl+Alt+M, the window's one global hotkey
// The window's timers: the page must have loaded by then; the environment is
// tried once more then.
constexpr UINT_PTR k_paint_timer = 1;
constexpr UINT_PTR k_retry_timer = 2;
// The browser process may end a few times in a session (the runtime is
// updated, the system ends it under memory pressure); beyond that it is
// broken and the program ends.
constexpr int k_most_views = 4;

constexpr DWORD k_window_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD k_window_ex_style = 0;

std::string take_text(LPWSTR text)
{
    std::string out = text != nullptr ? to_utf8(text) : std::string{};
    ::CoTaskMemFree(text);
    return out;
}

double window_scale(HWND window)
{
    UINT dpi = window != nullptr ? ::GetDpiForWindow(window) : 0;
    return dpi == 0 ? 1.0 : dpi / 96.0;
}

// The outer window size that gives `inner` as the client area at the window's DPI.
SIZE outer_size(HWND window, PhysicalSize inner)
{
    RECT frame{0, 0, inner.width, inner.height};
    UINT dpi = ::GetDpiForWindow(window);
    ::AdjustWindowRectExForDpi(&frame, k_window_style, FALSE, k_window_ex_style, dpi == 0 ? 96 : dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Runs `work` from the window's message loop, after the current call returns.
void post_work(HWND window, std::function<void()> work)
{
    auto* posted = new std::function<void()>(std::move(work));
    if (window == nullptr || !::PostMessageW(window, k_run_posted, 0, reinterpret_cast<LPARAM>(posted))) {
        delete posted;
    }
}

LPWSTR task_copy(std::wstring_view text)
{
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) {
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = L'\0';
    }
    return copy;
}

// The environment options: only the browser's extra arguments are set.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
public:
    explicit EnvironmentOptions(std::wstring arguments) : m_arguments(std::move(arguments)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return give(m_arguments, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return take(m_arguments, value); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return take(m_language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override
    {
        return give(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override
    {
        return take(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override
    {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

private:
    static HRESULT give(const std::wstring& text, LPWSTR* value)
    {
        if (value == nullptr) return E_POINTER;
        *value = task_copy(text);
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT take(std::wstring& text, LPCWSTR value)
    {
        text = value != nullptr ? value : L"";
        return S_OK;
    }

    std::wstring m_arguments;
    std::wstring m_language;
    // The oldest runtime this program accepts (k_oldest_webview_runtime).
    std::wstring m_target_version = L"99.0.1150.0";
};

// The answer to one resource request, made by the environment over the
// bytes of `response`.
HRESULT answer_request(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args,
                       const PageResponse& response)
{
    ComRef<IStream> body(::SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                             static_cast<UINT>(response.body.size())));
    if (!body) {
        return E_OUTOFMEMORY;
    }
    std::string header_lines;
    for (const PageHeader& header : page_headers(response.content_type)) {
        if (!header_lines.empty()) header_lines += "\r\n";
        header_lines.append(header.name).append(": ").append(header.value);
    }
    std::wstring headers = to_utf16(header_lines);
    std::wstring reason = to_utf16(response.reason);
    ComRef<ICoreWebView2WebResourceResponse> answer;
    HRESULT result = environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(),
                                                            headers.c_str(), answer.put());
    if (FAILED(result)) {
        return result;
    }
    return args->put_Response(answer.get());
}

}  // namespace

Win32Toolkit::Win32Toolkit(Win32Options options) : m_options(std::move(options)) {}

Win32Toolkit::~Win32Toolkit()
{
    m_store_watch.reset();
    m_view = {};
    m_controller = {};
    m_environment = {};
    if (m_com_started) {
        ::CoUninitialize();
    }
}

Result<void> Win32Toolkit::start()
{
    m_ui_thread = ::GetCurrentThreadId();
    // The control lives in a single-threaded apartment on the window's thread.
    HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        return fail("COM을 시작할 수 없습니다 (" + hresult_text(com) + ").");
    }
    m_com_started = true;

    Result<platform::WebViewRuntime> runtime = m_options.find_runtime();
    if (!runtime) {
        if (m_options.runtime_missing) {
            m_options.runtime_missing(runtime.error());
        }
        return fail(runtime.error());
    }
    m_runtime = std::move(*runtime);
    m_runtime_module = ::LoadLibraryW(m_runtime.client_dll.c_str());
    if (m_runtime_module == nullptr) {
        DWORD error = ::GetLastError();
        std::string reason = "WebView2 런타임을 불러올 수 없습니다: " + to_utf8(m_runtime.client_dll.wstring()) + ": " +
                             os_error_text(error);
        if (m_options.runtime_missing) {
            m_options.runtime_missing(reason);
        }
        return fail(reason);
    }
    return {};
}

std::unique_ptr<platform::Clipboard> Win32Toolkit::make_clipboard()
{
    return m_options.make_clipboard();
}

bool Win32Toolkit::on_ui_thread() const
{
    return ::GetCurrentThreadId() == m_ui_thread;
}

bool Win32Toolkit::hand_over_to_running_instance()
{
    if (!m_options.single_instance) {
        return false;
    }
    // Claimed for the life of the process, or until a restart lets go of it.
    std::wstring claim = L"Local\\" + to_utf16(k_app_identifier);
    return !platform::claim_single_instance(claim.c_str(), k_main_window_class);
}

Result<bool> Win32Toolkit::run_dialog(const platform::DialogRequest& request)
{
    // A task dialog runs its own message loop on the calling thread, owned by
    // no window, so the worker simply waits in it.
    return platform::run_task_dialog(request);
}

void Win32Toolkit::restart()
{
    // The program started in this one's place takes the shortcut over.
    if (m_window != nullptr) {
        ::UnregisterHotKey(m_window, k_summon_hotkey);
    }
    // It is the first instance, not a second one that steps aside.
    platform::release_single_instance();
    m_options.restart();
    std::abort();  // restart never returns
}

void Win32Toolkit::run()
{
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void Win32Toolkit::run_on_ui_thread(std::function<void()> work)
{
    if (on_ui_thread()) {
        work();
        return;
    }
    auto* posted = new std::function<void()>(std::move(work));
    if (m_window == nullptr || !::PostMessageW(m_window, k_run_posted, 0, reinterpret_cast<LPARAM>(posted))) {
        delete posted;  // the window is gone: nobody is left to answer
    }
}

void Win32Toolkit::watch_store_folder(const std::filesystem::path& folder,
                                      std::function<void(std::vector<std::string> names)> changed)
{
    // The watch calls from its own thread; the check and the page's notice run on the window's.
    auto watch = platform::watch_folder(folder, k_store_quiet, [this, changed](std::vector<std::string> names) {
        run_on_ui_thread([changed, names = std::move(names)] { changed(names); });
    });
    if (!watch) {
        std::fprintf(stderr, "norvane: 메모 폴더의 변경을 지켜볼 수 없습니다: %s\n", watch.error().c_str());
        return;
    }
    m_store_watch = std::move(*watch);
}

void Win32Toolkit::tell_store_changed(std::string_view what)
{
    post_to_page(channel_store_changed(what));
}

Result<void> Win32Toolkit::open_main_window(CommandHandler handler)
{
    m_handler = std::move(handler);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = k_main_window_class;
    if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail("창 종류를 등록할 수 없습니다: " + os_error_text(::GetLastError()));
    }
    // Placed by the system; sized below once the window knows its monitor's DPI.
    m_window = ::CreateWindowExW(k_window_ex_style, k_main_window_class, L"Norvane", k_window_style, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (m_window == nullptr) {
        return fail("창을 만들 수 없습니다: " + os_error_text(::GetLastError()));
    }
    double scale = window_scale(m_window);
    SIZE outer = outer_size(m_window, {to_physical(k_default_width, scale), to_physical(k_default_height, scale)});
    ::SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_window, SW_SHOWNORMAL);
    ::UpdateWindow(m_window);
    ::SetForegroundWindow(m_window);
    // The global shortcut. Where another program holds it, registering fails
    // and the window works on without it.
    ::RegisterHotKey(m_window, k_summon_hotkey, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'M');

    // The runtime keeps the page's local storage and its caches here; a
    // folder it cannot write makes its creation fail later with a bare
    // "access denied", so it is checked now, where it can be named.
    std::error_code error;
    std::filesystem::create_directories(m_options.user_data_folder, error);
    if (error) {
        return fail(data_folder_failure(error.message()));
    }
    const std::wstring probe = (m_options.user_data_folder / L".norvane-write-check").wstring();
    HANDLE written = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (written == INVALID_HANDLE_VALUE) {
        return fail(data_folder_failure(os_error_text(::GetLastError())));
    }
    ::CloseHandle(written);
    return create_environment();
}

std::string Win32Toolkit::data_folder_failure(const std::string& detail) const
{
    return "WebView2 데이터 폴더에 쓸 수 없습니다: " + to_utf8(m_options.user_data_folder.wstring()) + " (" + detail +
           "). 이 폴더에 쓸 수 있는지 확인하세요.";
}

Result<void> Win32Toolkit::create_environment()
{
    const int generation = ++m_generation;
    m_navigated = false;
    m_painted = false;
    auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternal>(
        reinterpret_cast<void*>(::GetProcAddress(m_runtime_module, k_create_environment_export)));
    if (create == nullptr) {
        return fail("WebView2 런타임에 시작 함수가 없습니다: " + to_utf8(m_runtime.client_dll.wstring()));
    }
    ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> on_environment(
        ComHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>::
            make([this, generation](HRESULT result, ICoreWebView2Environment* environment) {
                return this->on_environment(generation, result, environment);
            }));
    // Options only when something is asked of them, so that an ordinary start
    // calls the runtime exactly as its own loader does without options.
    ComRef<ICoreWebView2EnvironmentOptions> options;
    if (m_options.gpu_off) {
        options = ComRef<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(L"--disable-gpu"));
    }
    const int runtime_type = m_runtime.kind == platform::WebViewRuntimeKind::fixed_folder ? k_runtime_fixed_folder
                                                                                         : k_runtime_installed;
    HRESULT result = create(true, runtime_type, m_options.user_data_folder.c_str(), options.get(),
                            on_environment.get());
    if (FAILED(result)) {
        if (result == E_ACCESSDENIED) {
            return fail(data_folder_failure(hresult_text(result)));
        }
        if (m_environment_retried) {
            return fail("WebView2 환경을 만들 수 없습니다 (" + hresult_text(result) + ").");
        }
        environment_failed(result, "");
    }
    return {};
}

void Win32Toolkit::environment_failed(HRESULT result, const std::string& reason)
{
    if (result == E_ACCESSDENIED) {
        fail_late(data_folder_failure(hresult_text(result)));
        return;
    }
    if (m_window == nullptr) return;  // closed meanwhile: the program ends as closed
    if (m_environment_retried) {
        fail_late(reason.empty() ? "WebView2 환경을 만들 수 없습니다 (" + hresult_text(result) + ")." : reason);
        return;
    }
    // A runtime update landing at this moment fails the first try; the
    // runtime may then be in another folder.
    m_environment_retried = true;
    ::SetTimer(m_window, k_retry_timer, static_cast<UINT>(m_options.retry_pause.count()), nullptr);
}

void Win32Toolkit::retry_environment()
{
    Result<platform::WebViewRuntime> runtime = m_options.find_runtime();
    if (!runtime) {
        fail_late(runtime.error());
        return;
    }
    if (runtime->client_dll != m_runtime.client_dll) {
        HMODULE module = ::LoadLibraryW(runtime->client_dll.c_str());
        if (module == nullptr) {
            fail_late("WebView2 런타임을 불러올 수 없습니다: " + to_utf8(runtime->client_dll.wstring()) + ": " +
                      os_error_text(::GetLastError()));
            return;
        }
        // The one loaded first stays: objects it made may still be let go.
        m_runtime_module = module;
    }
    m_runtime = std::move(*runtime);
    if (Result<void> created = create_environment(); !created) {
        fail_late(created.error());
    }
}

void Win32Toolkit::make_view_again()
{
    if (m_window == nullptr) return;
    if (m_generation >= k_most_views) {
        fail_late("WebView2 브라우저 프로세스가 거듭 끝나 웹 뷰를 다시 만들지 않습니다.");
        return;
    }
    ::KillTimer(m_window, k_paint_timer);
    if (m_controller) {
        m_controller->Close();
    }
    m_view = {};
    m_controller = {};
    m_environment = {};
    if (Result<void> created = create_environment(); !created) {
        fail_late(created.error());
    }
}

void Win32Toolkit::on_process_failed(ProcessFailedKind kind)
{
    switch (kind) {
    case ProcessFailedKind::browser_process_exited:
        // The control is gone with it: environment and control anew.
        make_view_again();
        return;
    case ProcessFailedKind::render_process_exited:
    case ProcessFailedKind::render_process_unresponsive:
        // Only the page is gone or stuck: it loads again and asks for the board.
        m_painted = false;
        if (m_view) {
            m_view->Reload();
        }
        return;
    case ProcessFailedKind::gpu_process_exited:
        // Before the page was ever shown: a GPU (or its driver) that cannot
        // draw this window. Later the browser starts its GPU process again.
        if (!m_painted) {
            gpu_failed();
        }
        return;
    default:
        // Frames, utilities and helpers: the browser deals with them.
        return;
    }
}

void Win32Toolkit::gpu_failed()
{
    if (m_options.gpu_off) return;  // nothing more to turn off
    m_options.gpu_off = true;
    if (m_options.remember_gpu_off) {
        m_options.remember_gpu_off();
    }
    make_view_again();
}

HRESULT Win32Toolkit::on_environment(int generation, HRESULT result, ICoreWebView2Environment* environment)
{
    // The window was closed while the runtime worked (it then answers with
    // E_ABORT), or the web view is being made anew: nothing to do.
    if (generation != m_generation || m_window == nullptr || result == E_ABORT) {
        return S_OK;
    }
    if (FAILED(result) || environment == nullptr) {
        environment_failed(result, "WebView2 환경을 만들 수 없습니다 (" + hresult_text(result) + ").");
        return S_OK;
    }
    m_environment = ComRef<ICoreWebView2Environment>::share(environment);
    ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> on_controller(
        ComHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>::
            make([this, generation](HRESULT done, ICoreWebView2Controller* controller) {
                return this->on_controller(generation, done, controller);
            }));
    HRESULT asked = m_environment->CreateCoreWebView2Controller(m_window, on_controller.get());
    if (FAILED(asked)) {
        fail_late("웹 뷰를 만들 수 없습니다 (" + hresult_text(asked) + ").");
    }
    return S_OK;
}

HRESULT Win32Toolkit::on_controller(int generation, HRESULT result, ICoreWebView2Controller* controller)
{
    if (generation != m_generation || m_window == nullptr || result == E_ABORT) {
        if (controller != nullptr && SUCCEEDED(result)) {
            controller->Close();  // made for a window that is gone, or replaced
        }
        return S_OK;
    }
    if (FAILED(result) || controller == nullptr) {
        fail_late("웹 뷰를 만들 수 없습니다 (" + hresult_text(result) + ").");
        return S_OK;
    }
    m_controller = ComRef<ICoreWebView2Controller>::share(controller);
    if (FAILED(m_controller->get_CoreWebView2(m_view.put())) || !m_view) {
        fail_late("웹 뷰를 만들 수 없습니다.");
        return S_OK;
    }

    ComRef<ICoreWebView2Settings> settings;
    if (SUCCEEDED(m_view->get_Settings(settings.put())) && settings) {
        settings->put_IsWebMessageEnabled(TRUE);
        settings->put_AreHostObjectsAllowed(FALSE);
        // The page has its own text size keys; the browser's zoom would fight them.
        settings->put_IsZoomControlEnabled(FALSE);
        BOOL tools = m_options.developer_tools ? TRUE : FALSE;
        settings->put_AreDefaultContextMenusEnabled(tools);
        settings->put_AreDevToolsEnabled(tools);
        settings->put_IsStatusBarEnabled(tools);
    }
    fit_view();
    m_controller->put_IsVisible(TRUE);

    EventRegistrationToken token{};
    using NavigationHandler =
        ComHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
    ComRef<ICoreWebView2NavigationStartingEventHandler> navigation(
        NavigationHandler::make([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            // The window only ever shows the built-in page.
            LPWSTR uri = nullptr;
            std::string address = SUCCEEDED(args->get_Uri(&uri)) ? take_text(uri) : std::string{};
            if (!is_page_address(address, k_webview_origin)) {
                args->put_Cancel(TRUE);
            }
            return S_OK;
        }));
    m_view->add_NavigationStarting(navigation.get(), &token);

    using NewWindowHandler = ComHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                        ICoreWebView2NewWindowRequestedEventArgs*>;
    ComRef<ICoreWebView2NewWindowRequestedEventHandler> new_window(
        NewWindowHandler::make([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            args->put_Handled(TRUE);  // handled without a window: refused
            return S_OK;
        }));
    m_view->add_NewWindowRequested(new_window.get(), &token);

    std::wstring filter = to_utf16(std::string{k_webview_origin} + "/*");
    m_view->AddWebResourceRequestedFilter(filter.c_str(), k_resource_context_all);
    using ResourceHandler = ComHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                       ICoreWebView2WebResourceRequestedEventArgs*>;
    ComRef<ICoreWebView2WebResourceRequestedEventHandler> resources(
        ResourceHandler::make([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            ComRef<ICoreWebView2WebResourceRequest> request;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) {
                return E_FAIL;
            }
            return answer_request(m_environment.get(), args, page_response(take_text(uri), k_webview_origin));
        }));
    m_view->add_WebResourceRequested(resources.get(), &token);

    using MessageHandler = ComHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                      ICoreWebView2WebMessageReceivedEventArgs*>;
    ComRef<ICoreWebView2WebMessageReceivedEventHandler> messages(
        MessageHandler::make([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR json = nullptr;
            if (FAILED(args->get_WebMessageAsJson(&json))) {
                return S_OK;
            }
            handle_channel_message(take_text(json), m_handler, *this, [this](std::string reply) {
                run_on_ui_thread([this, reply = std::move(reply)] { post_to_page(reply); });
            });
            return S_OK;
        }));
    m_view->add_WebMessageReceived(messages.get(), &token);

    using ProcessFailedHandler =
        ComHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
    ComRef<ICoreWebView2ProcessFailedEventHandler> process_failed(
        ProcessFailedHandler::make([this, generation](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            ProcessFailedKind kind{};
            if (generation == m_generation && SUCCEEDED(args->get_ProcessFailedKind(&kind))) {
                // Not from inside the runtime's own call: the view may be let go.
                post_work(m_window, [this, kind] { on_process_failed(kind); });
            }
            return S_OK;
        }));
    m_view->add_ProcessFailed(process_failed.get(), &token);

    using CompletedHandler = ComHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                        ICoreWebView2NavigationCompletedEventArgs*>;
    ComRef<ICoreWebView2NavigationCompletedEventHandler> completed(
        CompletedHandler::make([this, generation](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            BOOL success = FALSE;
            if (generation == m_generation && SUCCEEDED(args->get_IsSuccess(&success)) && success) {
                m_painted = true;
                ::KillTimer(m_window, k_paint_timer);
            }
            return S_OK;
        }));
    m_view->add_NavigationCompleted(completed.get(), &token);

    // The bridge must be in place before the page's first script runs, so the
    // first navigation waits for the script to be registered.
    Result<std::string> bridge = bridge_script(BridgeTransport::message_channel);
    if (!bridge) {
        fail_late(bridge.error());
        return S_OK;
    }
    std::wstring script = to_utf16(*bridge);
    using ScriptHandler =
        ComHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
    ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> added(
        ScriptHandler::make([this, generation](HRESULT done, LPCWSTR) {
            if (FAILED(done)) {
                fail_late("페이지와 연결할 통로를 만들 수 없습니다 (" + hresult_text(done) + ").");
                return S_OK;
            }
            if (generation != m_generation || !m_view) {
                return S_OK;
            }
            m_view->Navigate(k_webview_start_page);
            m_navigated = true;
            m_controller->MoveFocus(k_move_focus_programmatic);
            // A page that never shows (a white or black window) is the mark
            // of a GPU that cannot draw: then once more without it.
            if (!m_options.gpu_off) {
                ::SetTimer(m_window, k_paint_timer, static_cast<UINT>(m_options.paint_deadline.count()), nullptr);
            }
            return S_OK;
        }));
    HRESULT asked = m_view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
    if (FAILED(asked)) {
        fail_late("페이지와 연결할 통로를 만들 수 없습니다 (" + hresult_text(asked) + ").");
    }
    return S_OK;
}

void Win32Toolkit::fail_late(const std::string& reason)
{
    if (m_options.late_failure) {
        m_options.late_failure(reason);
    }
}

void Win32Toolkit::post_to_page(const std::string& json)
{
    if (m_view) {
        m_view->PostWebMessageAsJson(to_utf16(json).c_str());
    }
}

void Win32Toolkit::fit_view()
{
    RECT client{};
    ::GetClientRect(m_window, &client);
    if (m_controller) {
        m_controller->put_Bounds(client);
    }
    PhysicalSize size{client.right - client.left, client.bottom - client.top};
    if (m_view && size.width > 0 && size.height > 0 && m_resizes.changed(size)) {
        post_to_page(channel_resized(size));
    }
}

PhysicalSize Win32Toolkit::inner_size() const
{
    RECT client{};
    ::GetClientRect(m_window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

void Win32Toolkit::set_inner_size(PhysicalSize size)
{
    // The process is per-monitor DPI aware: window sizes are physical pixels.
    SIZE outer = outer_size(m_window, size);
    ::SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

PhysicalSize Win32Toolkit::work_area() const
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return {k_largest_side, k_largest_side};
    }
    // The frame (title bar, borders) has to fit on the screen too.
    const SIZE frame = outer_size(m_window, PhysicalSize{0, 0});
    return {std::max(1, static_cast<int>(monitor.rcWork.right - monitor.rcWork.left - frame.cx)),
            std::max(1, static_cast<int>(monitor.rcWork.bottom - monitor.rcWork.top - frame.cy))};
}

LRESULT CALLBACK Win32Toolkit::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Toolkit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->m_window == nullptr) {
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    return self->on_message(message, wparam, lparam);
}

LRESULT Win32Toolkit::on_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case k_run_posted: {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    case WM_SIZE:
        fit_view();
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        // The control places its pop-ups and tells accessibility tools where
        // it is on the screen.
        if (m_controller) {
            m_controller->NotifyParentWindowPositionChanged();
        }
        return ::DefWindowProcW(m_window, message, wparam, lparam);
    case WM_TIMER:
        ::KillTimer(m_window, wparam);
        if (wparam == k_paint_timer && !m_painted) {
            gpu_failed();
        } else if (wparam == k_retry_timer) {
            retry_environment();
        }
        return 0;
    case WM_DPICHANGED: {
        // Keep the same logical size on the new monitor, where the system suggests.
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_HOTKEY:
        if (wparam == k_summon_hotkey) {
            // Back to the front, restored if minimised; the page then puts the
            // focus in its search field.
            if (::IsIconic(m_window)) {
                ::ShowWindow(m_window, SW_RESTORE);
            }
            ::SetForegroundWindow(m_window);
            if (m_controller) {
                m_controller->MoveFocus(k_move_focus_programmatic);
            }
            post_to_page(channel_summoned());
        }
        return 0;
    case WM_SETFOCUS:
        if (m_controller) {
            m_controller->MoveFocus(k_move_focus_programmatic);
        }
        return 0;
    case WM_DESTROY: {
        ::UnregisterHotKey(m_window, k_summon_hotkey);
        ::KillTimer(m_window, k_paint_timer);
        ::KillTimer(m_window, k_retry_timer);
        if (m_controller) {
            m_controller->Close();
        }
        // Work still queued for the window is dropped with it.
        MSG left;
        while (::PeekMessageW(&left, m_window, k_run_posted, k_run_posted, PM_REMOVE)) {
            delete reinterpret_cast<std::function<void()>*>(left.lParam);
        }
        m_window = nullptr;
        ::PostQuitMessage(0);
        return 0;
    }
    default:
        return ::DefWindowProcW(m_window, message, wparam, lparam);
    }
}

}  // namespace norvane::desktop
