#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace norvane::settings {

// A global key combination such as "Ctrl+Alt+M": modifiers, then one key.
struct Shortcut {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    // One of "A".."Z", "0".."9", "F1".."F12" or "Space".
    std::string key;

    bool operator==(const Shortcut&) const = default;
};

// Reads a combination written as modifiers (Ctrl, Alt, Shift, Super, in any
// order and any case, each at most once) and one key, joined with "+". At
// least one of Ctrl, Alt and Super is needed unless the key is F1..F12, so
// that a plain letter typed in another program is never taken. Fails with a
// Korean message naming what is wrong.
Result<Shortcut> parse_shortcut(std::string_view text);

// The combination's one written form: Ctrl, Alt, Shift, Super in that order,
// then the key, joined with "+" ("Ctrl+Shift+F5").
std::string format_shortcut(const Shortcut& shortcut);

}  // namespace norvane::settings
