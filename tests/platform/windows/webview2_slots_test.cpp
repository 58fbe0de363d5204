// Each WebView2 method the program calls sits in the vtable slot that the
// runtime's interfaces give it (numbered after IUnknown's three). The table
// below is written from the reference sources independently of the
// declarations; calling each slot by number must reach the method of that name.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/webview2.h"

namespace norvane::webview2 {
namespace {

// Checks the hand-declared WebView2 interfaces by calling their methods through raw vtable
// positions. A recorder object for each interface overrides the declared methods, and each
// override writes its own name into g_called. call_slot resets that global, calls one slot by
// number and returns the name it finds, which the table of cases compares with the expected one. A
// method declared one place too early or too late would still compile, but a call meant for it
// would land in a different method of the runtime. g_called is plain shared state, so calls must
// come one at a time.
std::string g_called;

// Makes up a whole function body: it stores the macro argument as text and returns S_OK. The name
// is typed by hand in each override, so it must match the method it stands in, or the slot check
// compares the wrong name.
#define RECORD(name) \
    g_called = #name; \
    return S_OK;

// Supplies the three IUnknown methods, so that each recorder below holds only the methods of its
// own interface. It derives from the interface alone, which leaves a single vtable with those
// three in front.
template <class Interface>
struct Recorder : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The recorders are local variables of the tests, so nothing is counted and Release never
    // deletes. A recorder handed to code that relies on reference counts would not be kept alive
    // by them.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The order of the overrides here has no effect on the slots, which the interface declaration in
// webview2.h fixes. AddScriptToExecuteOnDocumentCreated stands fourth in this struct but is
// expected in slot 24, and Reload stands last but is expected in slot 28. Slots that are not
// overridden keep what the declaration gives them. The override keyword makes a changed signature
// fail to compile.
struct WebView final : Recorder<ICoreWebView2> {
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings**) override { RECORD(get_Settings) }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { RECORD(Navigate) }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                     EventRegistrationToken*) override { RECORD(add_NavigationStarting) }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override
    {
        RECORD(AddScriptToExecuteOnDocumentCreated)
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { RECORD(PostWebMessageAsJson) }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                     EventRegistrationToken*) override { RECORD(add_WebMessageReceived) }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken*) override { RECORD(add_NewWindowRequested) }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler*,
                                                       EventRegistrationToken*) override
    {
        RECORD(add_WebResourceRequested)
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, int) override
    {
        RECORD(AddWebResourceRequestedFilter)
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                      EventRegistrationToken*) override
    {
        RECORD(add_NavigationCompleted)
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                                EventRegistrationToken*) override { RECORD(add_ProcessFailed) }
    HRESULT STDMETHODCALLTYPE Reload() override { RECORD(Reload) }
};

// Close is written before NotifyParentWindowPositionChanged here, while the table expects them in
// slots 21 and 20. Again only the declaration decides.
struct Controller final : Recorder<ICoreWebView2Controller> {
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { RECORD(put_IsVisible) }
    // Takes a RECT by value. Its 16 bytes do not fit a register, so on x64 the caller passes an
    // address, which is why call_slot hands over pointers to a real RECT.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { RECORD(put_Bounds) }
    HRESULT STDMETHODCALLTYPE MoveFocus(int) override { RECORD(MoveFocus) }
    HRESULT STDMETHODCALLTYPE Close() override { RECORD(Close) }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override
    {
        RECORD(NotifyParentWindowPositionChanged)
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { RECORD(get_CoreWebView2) }
};

// Repeats the six overrides of Controller because it records a different interface and shares no
// code with it. The table checks slot 22 on both, so the members the two have in common must keep
// their numbers, and the one added here must come after them, in slot 24.
struct Controller2 final : Recorder<ICoreWebView2Controller2> {
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { RECORD(put_IsVisible) }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { RECORD(put_Bounds) }
    HRESULT STDMETHODCALLTYPE MoveFocus(int) override { RECORD(MoveFocus) }
    HRESULT STDMETHODCALLTYPE Close() override { RECORD(Close) }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override
    {
        RECORD(NotifyParentWindowPositionChanged)
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { RECORD(get_CoreWebView2) }
    // The colour comes by value, while call_slot passes a pointer in its place. That does no harm
    // because the body never reads its argument, and the same holds for every recorder method.
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override
    {
        RECORD(put_DefaultBackgroundColor)
    }
};

struct Environment final : Recorder<ICoreWebView2Environment> {
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override
    {
        RECORD(CreateCoreWebView2Controller)
    }
    // With five arguments this is the longest signature among the recorders, and it sets the
    // number of arguments that call_slot passes after the object.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse**) override
    {
        RECORD(CreateWebResourceResponse)
    }
};

// Only setters are recorded. They are expected on odd slots from 3 to 15, since each property
// takes two neighbouring slots with the getter first. A getter left out of the declaration would
// move each later setter down by one.
struct Settings final : Recorder<ICoreWebView2Settings> {
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { RECORD(put_IsWebMessageEnabled) }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { RECORD(put_IsStatusBarEnabled) }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { RECORD(put_AreDevToolsEnabled) }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override
    {
        RECORD(put_AreDefaultContextMenusEnabled)
    }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { RECORD(put_AreHostObjectsAllowed) }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { RECORD(put_IsZoomControlEnabled) }
};

// Expected in slot 1, so the declaration has to hold a place for the method before it, even though
// the program does not call that one.
struct MessageArgs final : Recorder<ICoreWebView2WebMessageReceivedEventArgs> {
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { RECORD(get_WebMessageAsJson) }
};

// Slots 0 and 2 are checked. The gap between them must be filled in the declaration, or
// put_Response would move to slot 1.
struct ResourceArgs final : Recorder<ICoreWebView2WebResourceRequestedEventArgs> {
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest**) override { RECORD(get_Request) }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse*) override { RECORD(put_Response) }
};

// Records the same name as NavigationArgs does for its own get_Uri. The name alone cannot tell the
// two apart, so the trace in the test adds the interface.
struct Request final : Recorder<ICoreWebView2WebResourceRequest> {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { RECORD(get_Uri) }
};

// put_Cancel is expected in slot 5, four places after get_Uri would lead straight on, so the check
// covers the placeholders between them as well.
struct NavigationArgs final : Recorder<ICoreWebView2NavigationStartingEventArgs> {
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { RECORD(get_Uri) }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { RECORD(put_Cancel) }
};

// Setting the handled flag is the one call recorded here, expected in slot 3 behind three other
// places.
struct NewWindowArgs final : Recorder<ICoreWebView2NewWindowRequestedEventArgs> {
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { RECORD(put_Handled) }
};

struct ProcessFailedArgs final : Recorder<ICoreWebView2ProcessFailedEventArgs> {
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind*) override { RECORD(get_ProcessFailedKind) }
};

struct NavigationCompletedArgs final : Recorder<ICoreWebView2NavigationCompletedEventArgs> {
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL*) override { RECORD(get_IsSuccess) }
};

// Here the direction is reversed: a WebView2 host supplies the options object and the runtime
// calls it. All eight slots from 0 to 7 are recorded without gaps, getter before setter for each
// property.
struct EnvironmentOptions final : Recorder<ICoreWebView2EnvironmentOptions> {
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR*) override
    {
        RECORD(get_AdditionalBrowserArguments)
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override
    {
        RECORD(put_AdditionalBrowserArguments)
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR*) override { RECORD(get_Language) }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { RECORD(put_Language) }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR*) override
    {
        RECORD(get_TargetCompatibleBrowserVersion)
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override
    {
        RECORD(put_TargetCompatibleBrowserVersion)
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL*) override
    {
        RECORD(get_AllowSingleSignOnUsingOSPrimaryAccount)
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override
    {
        RECORD(put_AllowSingleSignOnUsingOSPrimaryAccount)
    }
};


// Calls slot `slot` (after IUnknown's three) of `object` with harmless
// word-sized arguments: every method here takes at most five pointers or
// integers (a RECT is passed by address on x64).
std::string call_slot(IUnknown* object, int slot)
{
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*, void*, void*, void*);
    // A COM interface pointer points at an object whose first word is the address of its vtable,
    // so one read through the pointer gives the array of method addresses.
    void** table = *reinterpret_cast<void***>(object);
    RECT rect{};
    // Cleared before each call, because a slot that records nothing would otherwise leave the name
    // from the call before and could pass for a match.
    g_called = "<unused slot>";
    // IUnknown fills entries 0 to 2, so slot 22 is table[25]. The object goes first, as the hidden
    // this argument. Methods that take fewer than five arguments ignore the rest, which the x64
    // calling convention allows because the caller owns the argument space.
    reinterpret_cast<Method>(table[3 + slot])(object, &rect, &rect, &rect, &rect, &rect);
    return g_called;
}

TEST(WebView2Slots, EachMethodSitsInItsSlot)
{
    WebView view;
    Controller controller;
    Controller2 controller2;
    Environment environment;
    Settings settings;
    MessageArgs message;
    ResourceArgs resource;
    Request request;
    NavigationArgs navigation;
    NewWindowArgs new_window;
    ProcessFailedArgs process_failed;
    NavigationCompletedArgs navigation_completed;
    EnvironmentOptions options;
    struct Case {
        // Held as IUnknown so that one table can mix the interfaces. With single inheritance the
        // conversion keeps the address, and call_slot reads the full vtable of the real object.
        IUnknown* object;
        const char* interface_name;
        int slot;
        const char* method;
    };
    // A new method in webview2.h needs both an override in its recorder and a row here. The slot
    // is counted from 0 after IUnknown and has to come from the runtime's own interface order, not
    // from counting the declaration, or the check would prove nothing.
    const Case cases[] = {
        {&environment, "ICoreWebView2Environment", 0, "CreateCoreWebView2Controller"},
        {&environment, "ICoreWebView2Environment", 1, "CreateWebResourceResponse"},
        {&controller, "ICoreWebView2Controller", 1, "put_IsVisible"},
        {&controller, "ICoreWebView2Controller", 3, "put_Bounds"},
        {&controller, "ICoreWebView2Controller", 9, "MoveFocus"},
        {&controller, "ICoreWebView2Controller", 20, "NotifyParentWindowPositionChanged"},
        {&controller, "ICoreWebView2Controller", 21, "Close"},
        {&controller, "ICoreWebView2Controller", 22, "get_CoreWebView2"},
        {&controller2, "ICoreWebView2Controller2", 22, "get_CoreWebView2"},
        {&controller2, "ICoreWebView2Controller2", 24, "put_DefaultBackgroundColor"},
        {&view, "ICoreWebView2", 0, "get_Settings"},
        {&view, "ICoreWebView2", 2, "Navigate"},
        {&view, "ICoreWebView2", 4, "add_NavigationStarting"},
        {&view, "ICoreWebView2", 12, "add_NavigationCompleted"},
        {&view, "ICoreWebView2", 22, "add_ProcessFailed"},
        {&view, "ICoreWebView2", 24, "AddScriptToExecuteOnDocumentCreated"},
        {&view, "ICoreWebView2", 28, "Reload"},
        {&view, "ICoreWebView2", 29, "PostWebMessageAsJson"},
        {&view, "ICoreWebView2", 31, "add_WebMessageReceived"},
        {&view, "ICoreWebView2", 41, "add_NewWindowRequested"},
        {&view, "ICoreWebView2", 52, "add_WebResourceRequested"},
        {&view, "ICoreWebView2", 54, "AddWebResourceRequestedFilter"},
        {&settings, "ICoreWebView2Settings", 3, "put_IsWebMessageEnabled"},
        {&settings, "ICoreWebView2Settings", 7, "put_IsStatusBarEnabled"},
        {&settings, "ICoreWebView2Settings", 9, "put_AreDevToolsEnabled"},
        {&settings, "ICoreWebView2Settings", 11, "put_AreDefaultContextMenusEnabled"},
        {&settings, "ICoreWebView2Settings", 13, "put_AreHostObjectsAllowed"},
        {&settings, "ICoreWebView2Settings", 15, "put_IsZoomControlEnabled"},
        {&message, "ICoreWebView2WebMessageReceivedEventArgs", 1, "get_WebMessageAsJson"},
        {&resource, "ICoreWebView2WebResourceRequestedEventArgs", 0, "get_Request"},
        {&resource, "ICoreWebView2WebResourceRequestedEventArgs", 2, "put_Response"},
        {&request, "ICoreWebView2WebResourceRequest", 0, "get_Uri"},
        {&navigation, "ICoreWebView2NavigationStartingEventArgs", 0, "get_Uri"},
        {&navigation, "ICoreWebView2NavigationStartingEventArgs", 5, "put_Cancel"},
        {&new_window, "ICoreWebView2NewWindowRequestedEventArgs", 3, "put_Handled"},
        {&process_failed, "ICoreWebView2ProcessFailedEventArgs", 0, "get_ProcessFailedKind"},
        {&navigation_completed, "ICoreWebView2NavigationCompletedEventArgs", 0, "get_IsSuccess"},
        {&options, "ICoreWebView2EnvironmentOptions", 0, "get_AdditionalBrowserArguments"},
        {&options, "ICoreWebView2EnvironmentOptions", 1, "put_AdditionalBrowserArguments"},
        {&options, "ICoreWebView2EnvironmentOptions", 2, "get_Language"},
        {&options, "ICoreWebView2EnvironmentOptions", 3, "put_Language"},
        {&options, "ICoreWebView2EnvironmentOptions", 4, "get_TargetCompatibleBrowserVersion"},
        {&options, "ICoreWebView2EnvironmentOptions", 5, "put_TargetCompatibleBrowserVersion"},
        {&options, "ICoreWebView2EnvironmentOptions", 6, "get_AllowSingleSignOnUsingOSPrimaryAccount"},
        {&options, "ICoreWebView2EnvironmentOptions", 7, "put_AllowSingleSignOnUsingOSPrimaryAccount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.interface_name} + " slot " + std::to_string(c.slot));
        // Not fatal, so one run lists each method that is out of place. A single missing
        // placeholder shows as a row of failures that starts at the first method after the gap.
        EXPECT_EQ(call_slot(c.object, c.slot), c.method);
    }
}

TEST(WebView2Slots, PlaceholdersAnswerNotImplemented)
{
    // A slot the program never calls still answers, in case the runtime's
    // side ever calls one of ours.
    WebView view;
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*);
    // The same read as in call_slot, done by hand because the return value is wanted here, and
    // call_slot gives back only the recorded name.
    void** table = *reinterpret_cast<void***>(static_cast<IUnknown*>(&view));
    // Slot 27 lies just before Reload in slot 28 and WebView does not override it, so the answer
    // comes from the declaration itself. A recorder method would return S_OK instead.
    EXPECT_EQ(reinterpret_cast<Method>(table[3 + 27])(&view), E_NOTIMPL);  // CapturePreview
}

}  // namespace
}  // namespace norvane::webview2
