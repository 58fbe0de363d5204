#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace norvane::desktop::testing {

// Whether windows can be made here: under wine without a display they cannot,
// and the tests that need one are left for the run that has one
// (with_display.sh). Asked once: a failed try costs wine seconds.
inline bool have_display()
{
    static const bool known = [] {
        HWND probe = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (probe == nullptr) return false;
        ::DestroyWindow(probe);
        return true;
    }();
    return known;
}

}  // namespace norvane::desktop::testing

// Skips the running test where no window can be made; the run on a display
// of its own (with_display.sh) runs it.
#define NORVANE_SKIP_WITHOUT_DISPLAY()                                                  \
    do {                                                                                \
        if (!::norvane::desktop::testing::have_display()) {                             \
            GTEST_SKIP() << "needs a display (tests/shell/desktop/win32/with_display.sh)"; \
        }                                                                               \
    } while (false)
