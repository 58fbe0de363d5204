/*
 * Shows the native dialogs, converting their UTF-8 text to UTF-16 first. run_task_dialog looks up
 * the system function on each call, describes the dialog in a config structure and turns the id of
 * the pressed button into a bool; a failed lookup or call becomes an error message instead.
 * show_missing_runtime_box uses a plain message box, so it does not depend on that lookup.
 */
#include "platform/windows/task_dialogs.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

using win32::to_utf16;

// Kept apart from the system's own small ids, such as IDOK (1) and IDCANCEL (2), so that closing
// the dialog cannot read as a labelled button.
constexpr int k_accept = 1001;
constexpr int k_reject = 1002;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect lives in common controls 6 only, which the program's
// manifest selects; looked up at run time so that a missing one is an error
// rather than a program that does not load.
TaskDialogIndirectFunction task_dialog_function()
{
    // The module stays loaded because the returned address points into it.
    HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    if (controls == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void*>(::GetProcAddress(controls, "TaskDialogIndirect")));
}

}  // namespace

Result<bool> run_task_dialog(const DialogRequest& request)
{
    TaskDialogIndirectFunction task_dialog = task_dialog_function();
    if (task_dialog == nullptr) {
        return fail("작업 대화 상자를 쓸 수 없습니다 (공용 컨트롤 6이 없습니다).");
    }
    // The config and the button array hold bare pointers into these strings, which must therefore
    // live until the dialog returns.
    std::wstring title = to_utf16(request.title);
    std::wstring text = to_utf16(request.text);
    std::wstring accept = request.buttons ? to_utf16(request.buttons->accept) : std::wstring{};
    std::wstring reject = request.buttons ? to_utf16(request.buttons->reject) : std::wstring{};
    TASKDIALOG_BUTTON buttons[] = {{k_accept, accept.c_str()}, {k_reject, reject.c_str()}};

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    // Cancellation lets Esc and the close box end the dialog even without a Cancel button.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = text.c_str();
    if (request.buttons) {
        config.pButtons = buttons;
        config.cButtons = 2;
        config.nDefaultButton = k_accept;
    } else {
        config.dwCommonButtons = TDCBF_OK_BUTTON;
    }
    int pressed = 0;
    HRESULT result = task_dialog(&config, &pressed, nullptr, nullptr);
    if (FAILED(result)) {
        return fail("작업 대화 상자를 보일 수 없습니다 (" + win32::hresult_text(result) + ").");
    }
    // Closing the dialog reports IDCANCEL, which matches neither id and so gives false.
    return request.buttons ? pressed == k_accept : pressed == IDOK;
}

void show_missing_runtime_box(std::string_view reason)
{
    std::string text =
        "Norvane을 실행하려면 Microsoft Edge WebView2 런타임이 필요합니다.\n\n"
        "Windows 11에는 기본으로 들어 있고, Windows 10에서는 Windows 업데이트로 설치됩니다. "
        "설치되어 있지 않다면 Microsoft의 WebView2 페이지"
        "(https://developer.microsoft.com/microsoft-edge/webview2/)에서 "
        "\"Evergreen 부트스트래퍼\"를 받아 설치한 뒤 Norvane을 다시 실행해 주세요.\n\n";
    text.append(reason);
    ::MessageBoxW(nullptr, to_utf16(text).c_str(), L"Norvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace norvane::platform
