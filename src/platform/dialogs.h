#pragma once

#include <optional>
#include <string>

namespace norvane::platform {

// Two labelled buttons: accept and reject.
struct DialogButtons {
    std::string accept;
    std::string reject;
};

// A message dialog with the information icon. Without `buttons` it has one OK
// button carrying the system's label.
struct DialogRequest {
    std::string title;
    std::string text;
    std::optional<DialogButtons> buttons;
};

}  // namespace norvane::platform
