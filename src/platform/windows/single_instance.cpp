#include "platform/windows/single_instance.h"

#include <windows.h>

namespace norvane::platform {
namespace {

HANDLE g_claim = nullptr;

}  // namespace

bool claim_single_instance(const wchar_t* mutex_name, const wchar_t* window_class)
{
    // Kept open for the life of the process; the system closes it at exit.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name);
    if (mutex == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS) {
        // Without a mutex there is nothing to share: run rather than refuse.
        g_claim = mutex;
        return true;
    }
    ::CloseHandle(mutex);
    // The first instance may still be starting: give its window a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (HWND running = ::FindWindowW(window_class, nullptr); running != nullptr) {
            if (::IsIconic(running)) {
                ::ShowWindow(running, SW_RESTORE);
            }
            ::SetForegroundWindow(running);
            break;
        }
        ::Sleep(100);
    }
    return false;
}

void release_single_instance()
{
    if (g_claim != nullptr) {
        ::CloseHandle(g_claim);
        g_claim = nullptr;
    }
}

}  // namespace norvane::platform
