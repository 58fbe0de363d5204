#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace norvane::platform {

// The system clipboard, of which the program only ever writes plain text.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Puts `text` on the clipboard; fails with the facility's own description.
    virtual Result<void> write_text(std::string_view text) = 0;
};

}  // namespace norvane::platform
