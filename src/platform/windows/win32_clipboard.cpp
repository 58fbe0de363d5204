#include "platform/windows/win32_clipboard.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

// A message-only window to own the clipboard for one write: with no owner,
// EmptyClipboard leaves the clipboard ownerless and SetClipboardData may fail.
class OwnerWindow {
public:
    OwnerWindow()
        : m_window(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr))
    {
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    ~OwnerWindow()
    {
        if (m_window != nullptr) ::DestroyWindow(m_window);
    }

    HWND get() const { return m_window; }

private:
    HWND m_window;
};

// Frees global memory that the clipboard did not take.
class GlobalText {
public:
    explicit GlobalText(std::size_t bytes) : m_memory(::GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
    GlobalText(const GlobalText&) = delete;
    GlobalText& operator=(const GlobalText&) = delete;
    ~GlobalText()
    {
        if (m_memory != nullptr) ::GlobalFree(m_memory);
    }

    HGLOBAL get() const { return m_memory; }
    HGLOBAL release()
    {
        HGLOBAL memory = m_memory;
        m_memory = nullptr;
        return memory;
    }

private:
    HGLOBAL m_memory;
};

}  // namespace

Result<void> Win32Clipboard::write_text(std::string_view text)
{
    const std::optional<std::wstring> wide = win32::to_utf16_exact(text);
    if (!wide) return fail("the text is not valid UTF-8");

    // The text with its closing null, in memory the clipboard takes over.
    const std::size_t bytes = (wide->size() + 1) * sizeof(wchar_t);
    GlobalText memory(bytes);
    if (memory.get() == nullptr) return fail(win32::last_error_text());
    void* target = ::GlobalLock(memory.get());
    if (target == nullptr) return fail(win32::last_error_text());
    std::memcpy(target, wide->c_str(), bytes);
    ::GlobalUnlock(memory.get());

    OwnerWindow owner;
    const auto give_up_at = std::chrono::steady_clock::now() + m_patience;
    while (!::OpenClipboard(owner.get())) {
        const DWORD error = ::GetLastError();
        if (std::chrono::steady_clock::now() >= give_up_at) {
            return fail("another program keeps the clipboard open: " + win32::os_error_text(error));
        }
        std::this_thread::sleep_for(m_pause);
    }
    Result<void> outcome;
    if (!::EmptyClipboard()) {
        outcome = fail(win32::last_error_text());
    } else if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) {
        outcome = fail(win32::last_error_text());
    } else {
        memory.release();  // the clipboard owns it now
    }
    ::CloseClipboard();
    return outcome;
}

}  // namespace norvane::platform
