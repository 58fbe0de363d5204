#include "shell/desktop/win32/win32_toolkit.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
constexpr int k_summon_hotkey = 1;  // the window's one global hotkey
// The window's timers: the page must have loaded by then; the environment is
// tried once more then.
constexpr UINT_PTR k_paint_timer = 1;
constexpr UINT_PTR k_retry_timer = 2;
// The browser process may end a few times in a session (the runtime is
// updated, the system ends it under memory pressure); beyond that it is
// broken and the program ends.
constexpr int k_most_views = 4;
// The tray icon's notices (mouse clicks on it, its menu key).
constexpr UINT k_tray_message = WM_APP + 2;
// Polls the keyboard until no modifier is held before a paste.
constexpr UINT_PTR k_paste_timer = 3;
constexpr UINT k_paste_poll_ms = 20;
constexpr int k_paste_most_rounds = 150;  // three seconds
enum TrayCommand : UINT { k_open_board = 1, k_open_settings = 2, k_quit = 3 };
// The page's own background, shown from the first frame on.
constexpr COLORREF k_page_background = RGB(0xff, 0xf7, 0xed);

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

Result<void> Win32Toolkit::open_main_window(CommandHandler handler, HostControl& host, WindowStart start)
{
    // The page listens for the summon and for status texts once its first
    // command (the memo list) has been answered: what comes before waits.
    m_handler = [this, handler = std::move(handler)](std::string_view command, const nlohmann::json& args,
                                                     PageHeld held, std::shared_ptr<Responder> responder) {
        if (!m_page_ready) {
            responder = answer_then(std::move(responder), [this] {
                run_on_ui_thread([this] {
                    if (m_page_ready) return;
                    m_page_ready = true;
                    for (const std::string& notice : std::exchange(m_waiting_notices, {})) post_to_page(notice);
                });
            });
        }
        return handler(command, args, held, std::move(responder));
    };
    m_host = &host;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = ::CreateSolidBrush(k_page_background);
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
    if (start == WindowStart::shown) {
        ::ShowWindow(m_window, SW_SHOWNORMAL);
        ::UpdateWindow(m_window);
        ::SetForegroundWindow(m_window);
    }
    // Explorer tells every top-level window when it starts again; its new
    // notification area has none of the old icons.
    m_taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
    add_tray_icon();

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
    // The new page listens once it has asked for the board; notices wait till then.
    m_page_ready = false;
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
        m_page_ready = false;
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
    // The page's own background until the page paints, never white; a runtime
    // too old to know the colour keeps its own.
    ComRef<ICoreWebView2Controller2> coloured;
    if (SUCCEEDED(m_controller->QueryInterface(ICoreWebView2Controller2::iid,
                                               reinterpret_cast<void**>(coloured.put()))) &&
        coloured) {
        coloured->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, GetRValue(k_page_background),
                                                                GetGValue(k_page_background),
                                                                GetBValue(k_page_background)});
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
            handle_channel_message(take_text(json), m_handler, *this, m_host->settings_control(),
                                   [this](std::string reply) {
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

void Win32Toolkit::post_notice(const std::string& json)
{
    if (m_page_ready) {
        post_to_page(json);
    } else {
        m_waiting_notices.push_back(json);
    }
}

void Win32Toolkit::quit()
{
    if (m_window != nullptr) ::DestroyWindow(m_window);
}

void Win32Toolkit::show_status(std::string text)
{
    run_on_ui_thread([this, text = std::move(text)] {
        nlohmann::json notice{{"status", text}};
        post_notice(notice.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
}

bool Win32Toolkit::add_tray_icon()
{
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = m_window;
    icon.uID = k_tray_icon_id;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = k_tray_message;
    icon.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    if (icon.hIcon == nullptr) icon.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    ::lstrcpynW(icon.szTip, L"Norvane", ARRAYSIZE(icon.szTip));
    return ::Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
}

void Win32Toolkit::show_tray_menu()
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, k_open_board, L"보드 열기");
    ::AppendMenuW(menu, MF_STRING, k_open_settings, L"설정");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, k_quit, L"Norvane 종료");
    POINT at{};
    ::GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only while our window is
    // in front (the documented way for notification-area menus).
    ::SetForegroundWindow(m_window);
    UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_window, nullptr));
    ::PostMessageW(m_window, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
    if (chosen == k_open_board) bring_to_front(false);
    if (chosen == k_open_settings) open_settings();
    if (chosen == k_quit) quit();
}

void Win32Toolkit::open_settings()
{
    bring_to_front(false);
    post_notice(channel_open_settings());
}

void Win32Toolkit::bring_to_front(bool by_hotkey)
{
    if (by_hotkey) {
        // The window the user came from, for a paste after the next copy.
        HWND foreground = ::GetForegroundWindow();
        if (foreground != nullptr && foreground != m_window) m_previous = foreground;
        m_summoned = true;
    }
    if (::IsIconic(m_window)) {
        ::ShowWindow(m_window, SW_RESTORE);
    } else if (!::IsWindowVisible(m_window)) {
        ::ShowWindow(m_window, SW_SHOW);
    }
    // Allowed: the process that received the hotkey (or the click on its
    // icon) may take the foreground, so no key press is faked for it.
    ::SetForegroundWindow(m_window);
    if (m_controller) {
        m_controller->MoveFocus(k_move_focus_programmatic);
    }
}

void Win32Toolkit::hide_window()
{
    m_summoned = false;
    ::ShowWindow(m_window, SW_HIDE);
}

Result<void> Win32Toolkit::bind_shortcut(const settings::Shortcut& shortcut)
{
    UINT modifiers = MOD_NOREPEAT;
    if (shortcut.ctrl) modifiers |= MOD_CONTROL;
    if (shortcut.alt) modifiers |= MOD_ALT;
    if (shortcut.shift) modifiers |= MOD_SHIFT;
    if (shortcut.super) modifiers |= MOD_WIN;
    UINT key = 0;
    if (shortcut.key == "Space") {
        key = VK_SPACE;
    } else if (shortcut.key.size() == 1) {
        key = static_cast<unsigned char>(shortcut.key[0]);  // 'A'..'Z' and '0'..'9' are their own virtual keys
    } else {
        key = VK_F1 + static_cast<UINT>(std::stoi(shortcut.key.substr(1)) - 1);
    }
    if (modifiers == m_hotkey_modifiers && key == m_hotkey_key) return {};
    if (m_hotkey_key != 0) ::UnregisterHotKey(m_window, k_summon_hotkey);
    if (::RegisterHotKey(m_window, k_summon_hotkey, modifiers, key)) {
        m_hotkey_modifiers = modifiers;
        m_hotkey_key = key;
        return {};
    }
    if (m_hotkey_key != 0 && !::RegisterHotKey(m_window, k_summon_hotkey, m_hotkey_modifiers, m_hotkey_key)) {
        m_hotkey_modifiers = 0;
        m_hotkey_key = 0;
    }
    return fail("다른 프로그램이 이미 " + settings::format_shortcut(shortcut) +
                " 조합을 쓰고 있습니다. 다른 조합을 고르세요. 단축키는 그대로입니다.");
}

Result<void> Win32Toolkit::set_start_at_login(bool on)
{
    LSTATUS status = ERROR_SUCCESS;
    if (on) {
        std::wstring program(MAX_PATH, L'\0');
        for (;;) {
            DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
            if (length == 0) return fail("로그인 시 시작을 바꾸지 못했습니다: " + os_error_text(::GetLastError()));
            if (length < program.size()) {
                program.resize(length);
                break;
            }
            program.resize(program.size() * 2);
        }
        const std::wstring command = L"\"" + program + L"\" --hidden";
        status = ::RegSetKeyValueW(HKEY_CURRENT_USER, k_run_key, m_options.run_value_name.c_str(), REG_SZ,
                                   command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, k_run_key, m_options.run_value_name.c_str());
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return fail("로그인 시 시작을 바꾸지 못했습니다: " + os_error_text(static_cast<DWORD>(status)));
    }
    return {};
}

namespace {

// The mandatory integrity level of the process that owns `window`, or
// nullopt when it cannot be read (a process above ours refuses the look).
std::optional<DWORD> integrity_level_of_window(HWND window)
{
    DWORD process_id = 0;
    ::GetWindowThreadProcessId(window, &process_id);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) return std::nullopt;
    HANDLE token = nullptr;
    std::optional<DWORD> level;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size != 0 && ::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
            auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data());
            PSID sid = label->Label.Sid;
            level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1);
        }
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return level;
}

constexpr const char* k_target_gone = "붙여넣을 창이 닫혀서 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다.";

}  // namespace

void Win32Toolkit::paste_into_previous_window()
{
    run_on_ui_thread([this] {
        HWND target = m_previous;
        hide_window();
        if (target == nullptr || !::IsWindow(target)) {
            show_status(k_target_gone);
            return;
        }
        // Windows refuses keys sent into a program that runs above us (as
        // administrator); say so rather than send them into nothing.
        std::optional<DWORD> theirs = integrity_level_of_window(target);
        std::optional<DWORD> ours = integrity_level_of_window(m_window);
        if (!theirs || (ours && *theirs > *ours)) {
            show_status("붙여넣을 창이 관리자 권한으로 실행 중이라 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다.");
            return;
        }
        // We are in front until now, which allows giving the foreground away.
        ::SetForegroundWindow(target);
        m_paste_rounds = 0;
        ::SetTimer(m_window, k_paste_timer, k_paste_poll_ms, nullptr);
    });
}

void Win32Toolkit::paste_when_keys_released()
{
    ++m_paste_rounds;
    if (m_previous == nullptr || !::IsWindow(m_previous)) {
        ::KillTimer(m_window, k_paste_timer);
        show_status(k_target_gone);
        return;
    }
    bool held = false;
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) {
        held = held || (::GetAsyncKeyState(key) & 0x8000) != 0;
    }
    if (held) {
        if (m_paste_rounds < k_paste_most_rounds) return;
        ::KillTimer(m_window, k_paste_timer);
        show_status("보조 키가 계속 눌려 있어 붙여넣지 않았습니다. 메모 내용은 클립보드에 있습니다.");
        return;
    }
    ::KillTimer(m_window, k_paste_timer);
    INPUT keys[4]{};
    for (INPUT& key : keys) key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[1].ki.wVk = 'V';
    keys[2].ki.wVk = 'V';
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_CONTROL;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    if (::SendInput(4, keys, sizeof(INPUT)) != 4) {
        show_status("키를 보낼 수 없어 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다.");
    }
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
        if (wparam == k_paste_timer) {
            paste_when_keys_released();
            return 0;
        }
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
            // Back to the front, shown or restored; the page then puts the
            // focus in its search field.
            bring_to_front(true);
            post_notice(channel_summoned());
        }
        return 0;
    case WM_CLOSE:
        if (m_host != nullptr && m_host->close_hides_window()) {
            hide_window();
            m_host->window_closed_to_tray();
            return 0;
        }
        ::DestroyWindow(m_window);
        return 0;
    case k_tray_message:
        switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            bring_to_front(false);
            break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            show_tray_menu();
            break;
        default:
            break;
        }
        return 0;
    case WM_ACTIVATE:
        // Left for another window, the user no longer came from the remembered one.
        if (LOWORD(wparam) == WA_INACTIVE) m_summoned = false;
        return ::DefWindowProcW(m_window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (m_controller) {
            m_controller->MoveFocus(k_move_focus_programmatic);
        }
        return 0;
    case WM_DESTROY: {
        ::UnregisterHotKey(m_window, k_summon_hotkey);
        ::KillTimer(m_window, k_paint_timer);
        ::KillTimer(m_window, k_retry_timer);
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = m_window;
        icon.uID = k_tray_icon_id;
        ::Shell_NotifyIconW(NIM_DELETE, &icon);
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
        if (message == m_taskbar_created && m_taskbar_created != 0) {
            add_tray_icon();
            return 0;
        }
        return ::DefWindowProcW(m_window, message, wparam, lparam);
    }
}

}  // namespace norvane::desktop
