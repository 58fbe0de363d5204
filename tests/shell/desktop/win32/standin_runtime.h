#pragma once

// The stand-in WebView2 runtime's test hooks. The stand-in is a DLL built from
// the program's own interface declarations that exports the runtime's entry
// point and answers like the runtime: completions arrive later on the calling
// thread's message loop, events are raised when a test asks, and every call
// the host makes is written to a log.

#include <windows.h>

extern "C" {

// One resource answer as the host gave it.
struct StandinResponse {
    int status;              // 0 when the host gave no answer
    const wchar_t* reason;
    const wchar_t* headers;
    const char* body;
    unsigned long body_size;
};

// The calls made so far, one per line.
__declspec(dllexport) const char* standin_log();
// Raises WebMessageReceived with `json` as the page's message.
__declspec(dllexport) HRESULT standin_post_from_page(const wchar_t* json);
// The messages the host posted to the page, oldest first.
__declspec(dllexport) int standin_posted_count();
__declspec(dllexport) const wchar_t* standin_posted(int index);
// Raises WebResourceRequested for `uri` when it matches a filter the host
// added; the answer stays valid until the next request.
__declspec(dllexport) StandinResponse standin_request(const wchar_t* uri);
// Raises NavigationStarting for `uri`; TRUE when the host cancelled it.
__declspec(dllexport) BOOL standin_navigate(const wchar_t* uri);
// Raises NewWindowRequested; TRUE when the host marked it handled.
__declspec(dllexport) BOOL standin_open_window();
// How many messages the host posted from a thread other than the one that
// created the environment (the control's thread).
__declspec(dllexport) int standin_posts_off_thread();
// The script the host asked to run at document start.
__declspec(dllexport) const wchar_t* standin_document_script();
// Forgets everything recorded (a fresh runtime for the next test).
__declspec(dllexport) void standin_reset();
// Raises ProcessFailed with `kind` (the runtime's process failed kinds) on
// the current view; E_UNEXPECTED without one.
__declspec(dllexport) HRESULT standin_process_failed(int kind);
// The faults the stand-in plays, as a comma-separated list (the variable
// NORVANE_STANDIN_FAULTS sets them for a whole program):
//   environment-fails-once    the next environment creation completes with E_FAIL
//   environment-refused       every environment creation completes with E_ACCESSDENIED
//   gpu-at-start              without --disable-gpu, the GPU process ends before the page loads
//   no-paint                  without --disable-gpu, navigation never completes
//   hold-controller           the controller is made only once its parent window is
//                             gone, and then completes with E_ABORT
__declspec(dllexport) void standin_set_faults(const char* faults);
}
