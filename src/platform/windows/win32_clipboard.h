#pragma once

#include <chrono>
#include <string_view>

#include "platform/clipboard.h"

namespace norvane::platform {

// The Windows clipboard, written as CF_UNICODETEXT. Usable from any thread.
class Win32Clipboard final : public Clipboard {
public:
    // While another program has the clipboard open, opening it is tried again
    // every `pause` for up to `patience` in all.
    explicit Win32Clipboard(std::chrono::milliseconds patience = std::chrono::milliseconds(1000),
                            std::chrono::milliseconds pause = std::chrono::milliseconds(20))
        : m_patience(patience), m_pause(pause)
    {
    }

    // Replaces the clipboard's content with `text` (UTF-8, turned into UTF-16).
    // Fails with the system's text, or when `text` is not UTF-8.
    Result<void> write_text(std::string_view text) override;

private:
    std::chrono::milliseconds m_patience;
    std::chrono::milliseconds m_pause;
};

}  // namespace norvane::platform
