#pragma once

#include <string_view>

#include "platform/clipboard.h"

namespace norvane::platform {

// The CLIPBOARD selection of the default GDK display. Usable from any thread:
// other threads hand the write to the GTK main thread and wait for it.
class GtkTextClipboard final : public Clipboard {
public:
    // Takes ownership of the selection with `text` as UTF-8 plain text and asks
    // a clipboard manager, if one runs, to keep it after the program ends. Fails
    // when there is no display, the text is not UTF-8, or the selection cannot
    // be owned.
    Result<void> write_text(std::string_view text) override;
};

}  // namespace norvane::platform
