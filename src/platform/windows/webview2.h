#pragma once

// The few WebView2 interfaces this program uses, declared here because the
// SDK is not part of the build. Each interface lists its methods in the order
// of its vtable; methods this program never calls are kept as numbered
// placeholders (answering E_NOTIMPL if an object of ours is ever asked) so
// that every slot after them keeps its place. Identifiers and slot order were
// checked against Microsoft's reference pages and two independent bindings
// that declare the vtables in order.

#include <windows.h>
#include <objidl.h>

namespace norvane::webview2 {

// {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} as a GUID.
constexpr GUID make_guid(unsigned long a, unsigned short b, unsigned short c, unsigned char d0, unsigned char d1,
                         unsigned char d2, unsigned char d3, unsigned char d4, unsigned char d5, unsigned char d6,
                         unsigned char d7)
{
    return GUID{a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
}

struct EventRegistrationToken {
    __int64 value;
};

// What CoreWebView2 resource filters apply to; 0 is every kind.
constexpr int k_resource_context_all = 0;

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;

#define NORVANE_WEBVIEW2_UNUSED(n) \
    virtual HRESULT STDMETHODCALLTYPE unused_##n() { return E_NOTIMPL; }

// Handlers: IUnknown and one Invoke.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr GUID iid = make_guid(0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid = make_guid(0x6c4819f3, 0xc9b7, 0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid = make_guid(0xb99369f3, 0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17);
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49);
    NORVANE_WEBVIEW2_UNUSED(0)  // get_Source
    // The message as JSON text, to be freed with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr GUID iid = make_guid(0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5);
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a);
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    NORVANE_WEBVIEW2_UNUSED(1)  // get_Response
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49);
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    NORVANE_WEBVIEW2_UNUSED(1)  // get_IsUserInitiated
    NORVANE_WEBVIEW2_UNUSED(2)  // get_IsRedirected
    NORVANE_WEBVIEW2_UNUSED(3)  // get_RequestHeaders
    NORVANE_WEBVIEW2_UNUSED(4)  // get_Cancel
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9);
    NORVANE_WEBVIEW2_UNUSED(0)  // get_Uri
    NORVANE_WEBVIEW2_UNUSED(1)  // put_NewWindow
    NORVANE_WEBVIEW2_UNUSED(2)  // get_NewWindow
    // Handled without a new window makes window.open answer null.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// What failed, as ProcessFailed reports it. The browser process takes the
// whole control with it; a render process only the page.
enum class ProcessFailedKind : int {
    browser_process_exited = 0,
    render_process_exited = 1,
    render_process_unresponsive = 2,
    frame_render_process_exited = 3,
    utility_process_exited = 4,
    sandbox_helper_process_exited = 5,
    gpu_process_exited = 6,
    ppapi_plugin_process_exited = 7,
    ppapi_broker_process_exited = 8,
    unknown_process_exited = 9,
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca);
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr GUID iid = make_guid(0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1);
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid = make_guid(0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c);
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// The options handed to the runtime's creation function: an object of the
// host's own, which the runtime asks for its values. Strings handed out are
// allocated with CoTaskMemAlloc and freed by the runtime.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    static constexpr GUID iid = make_guid(0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5);
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

struct ICoreWebView2Settings : IUnknown {
    static constexpr GUID iid = make_guid(0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00);
    NORVANE_WEBVIEW2_UNUSED(0)  // get_IsScriptEnabled
    NORVANE_WEBVIEW2_UNUSED(1)  // put_IsScriptEnabled
    NORVANE_WEBVIEW2_UNUSED(2)  // get_IsWebMessageEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
    NORVANE_WEBVIEW2_UNUSED(4)  // get_AreDefaultScriptDialogsEnabled
    NORVANE_WEBVIEW2_UNUSED(5)  // put_AreDefaultScriptDialogsEnabled
    NORVANE_WEBVIEW2_UNUSED(6)  // get_IsStatusBarEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    NORVANE_WEBVIEW2_UNUSED(8)  // get_AreDevToolsEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    NORVANE_WEBVIEW2_UNUSED(10)  // get_AreDefaultContextMenusEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    NORVANE_WEBVIEW2_UNUSED(12)  // get_AreHostObjectsAllowed
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    NORVANE_WEBVIEW2_UNUSED(14)  // get_IsZoomControlEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2 : IUnknown {
    static constexpr GUID iid = make_guid(0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e);
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    NORVANE_WEBVIEW2_UNUSED(1)  // get_Source
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    NORVANE_WEBVIEW2_UNUSED(3)  // NavigateToString
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(5)   // remove_NavigationStarting
    NORVANE_WEBVIEW2_UNUSED(6)   // add_ContentLoading
    NORVANE_WEBVIEW2_UNUSED(7)   // remove_ContentLoading
    NORVANE_WEBVIEW2_UNUSED(8)   // add_SourceChanged
    NORVANE_WEBVIEW2_UNUSED(9)   // remove_SourceChanged
    NORVANE_WEBVIEW2_UNUSED(10)  // add_HistoryChanged
    NORVANE_WEBVIEW2_UNUSED(11)  // remove_HistoryChanged
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(13)  // remove_NavigationCompleted
    NORVANE_WEBVIEW2_UNUSED(14)  // add_FrameNavigationStarting
    NORVANE_WEBVIEW2_UNUSED(15)  // remove_FrameNavigationStarting
    NORVANE_WEBVIEW2_UNUSED(16)  // add_FrameNavigationCompleted
    NORVANE_WEBVIEW2_UNUSED(17)  // remove_FrameNavigationCompleted
    NORVANE_WEBVIEW2_UNUSED(18)  // add_ScriptDialogOpening
    NORVANE_WEBVIEW2_UNUSED(19)  // remove_ScriptDialogOpening
    NORVANE_WEBVIEW2_UNUSED(20)  // add_PermissionRequested
    NORVANE_WEBVIEW2_UNUSED(21)  // remove_PermissionRequested
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(23)  // remove_ProcessFailed
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    NORVANE_WEBVIEW2_UNUSED(25)  // RemoveScriptToExecuteOnDocumentCreated
    NORVANE_WEBVIEW2_UNUSED(26)  // ExecuteScript
    NORVANE_WEBVIEW2_UNUSED(27)  // CapturePreview
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    NORVANE_WEBVIEW2_UNUSED(30)  // PostWebMessageAsString
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(32)  // remove_WebMessageReceived
    NORVANE_WEBVIEW2_UNUSED(33)  // CallDevToolsProtocolMethod
    NORVANE_WEBVIEW2_UNUSED(34)  // get_BrowserProcessId
    NORVANE_WEBVIEW2_UNUSED(35)  // get_CanGoBack
    NORVANE_WEBVIEW2_UNUSED(36)  // get_CanGoForward
    NORVANE_WEBVIEW2_UNUSED(37)  // GoBack
    NORVANE_WEBVIEW2_UNUSED(38)  // GoForward
    NORVANE_WEBVIEW2_UNUSED(39)  // GetDevToolsProtocolEventReceiver
    NORVANE_WEBVIEW2_UNUSED(40)  // Stop
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(42)  // remove_NewWindowRequested
    NORVANE_WEBVIEW2_UNUSED(43)  // add_DocumentTitleChanged
    NORVANE_WEBVIEW2_UNUSED(44)  // remove_DocumentTitleChanged
    NORVANE_WEBVIEW2_UNUSED(45)  // get_DocumentTitle
    NORVANE_WEBVIEW2_UNUSED(46)  // AddHostObjectToScript
    NORVANE_WEBVIEW2_UNUSED(47)  // RemoveHostObjectFromScript
    NORVANE_WEBVIEW2_UNUSED(48)  // OpenDevToolsWindow
    NORVANE_WEBVIEW2_UNUSED(49)  // add_ContainsFullScreenElementChanged
    NORVANE_WEBVIEW2_UNUSED(50)  // remove_ContainsFullScreenElementChanged
    NORVANE_WEBVIEW2_UNUSED(51)  // get_ContainsFullScreenElement
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;
    NORVANE_WEBVIEW2_UNUSED(53)  // remove_WebResourceRequested
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int resource_context) = 0;
};

struct ICoreWebView2Controller : IUnknown {
    static constexpr GUID iid = make_guid(0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f);
    NORVANE_WEBVIEW2_UNUSED(0)  // get_IsVisible
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    NORVANE_WEBVIEW2_UNUSED(2)  // get_Bounds
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    NORVANE_WEBVIEW2_UNUSED(4)   // get_ZoomFactor
    NORVANE_WEBVIEW2_UNUSED(5)   // put_ZoomFactor
    NORVANE_WEBVIEW2_UNUSED(6)   // add_ZoomFactorChanged
    NORVANE_WEBVIEW2_UNUSED(7)   // remove_ZoomFactorChanged
    NORVANE_WEBVIEW2_UNUSED(8)   // SetBoundsAndZoomFactor
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
    NORVANE_WEBVIEW2_UNUSED(10)  // add_MoveFocusRequested
    NORVANE_WEBVIEW2_UNUSED(11)  // remove_MoveFocusRequested
    NORVANE_WEBVIEW2_UNUSED(12)  // add_GotFocus
    NORVANE_WEBVIEW2_UNUSED(13)  // remove_GotFocus
    NORVANE_WEBVIEW2_UNUSED(14)  // add_LostFocus
    NORVANE_WEBVIEW2_UNUSED(15)  // remove_LostFocus
    NORVANE_WEBVIEW2_UNUSED(16)  // add_AcceleratorKeyPressed
    NORVANE_WEBVIEW2_UNUSED(17)  // remove_AcceleratorKeyPressed
    NORVANE_WEBVIEW2_UNUSED(18)  // get_ParentWindow
    NORVANE_WEBVIEW2_UNUSED(19)  // put_ParentWindow
    // Tells the control that its parent window moved (for its pop-ups and
    // accessibility, which place themselves on the screen).
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

// A colour as the control takes it: alpha, then red, green, blue.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// The controller's colour behind the page, shown before the page paints
// (runtimes from 1.0.774 on).
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr GUID iid = make_guid(0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab);
    NORVANE_WEBVIEW2_UNUSED(23)  // get_DefaultBackgroundColor
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};

// MoveFocus's reason: programmatic.
constexpr int k_move_focus_programmatic = 0;

struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr GUID iid = make_guid(0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9);
    // Only ever handed on from the environment to the request; no method of it is called.
};

struct ICoreWebView2Environment : IUnknown {
    static constexpr GUID iid = make_guid(0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc);
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // `headers` is CRLF-separated "Name: value" lines.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

#undef NORVANE_WEBVIEW2_UNUSED

// The runtime's own entry point in EmbeddedBrowserWebView.dll, which the
// SDK's loader calls: check for a running instance, runtime kind (0: the
// installed runtime, 1: a runtime folder named by the variable or a policy),
// user data folder, environment options (may be null), completion handler.
using CreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
inline constexpr const char* k_create_environment_export = "CreateWebViewEnvironmentWithOptionsInternal";
inline constexpr int k_runtime_installed = 0;
inline constexpr int k_runtime_fixed_folder = 1;

}  // namespace norvane::webview2
