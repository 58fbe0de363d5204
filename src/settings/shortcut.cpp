/*
 * Turns the text of a key combination into a Shortcut and back. Parsing splits the text at each
 * "+", matches every part but the last against the modifiers, and takes the last as the key. Both
 * directions share one spelling, so parsing " super+ctrl+m" without its leading space and
 * formatting the result gives "Ctrl+Super+M".
 */
#include "settings/shortcut.h"

#include <vector>

namespace norvane::settings {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool is_function_key(std::string_view key)
{
    // Expects upper case. At most two digits follow the F, so the number stays below 100.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
    int number = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    // The first digit test refuses a leading zero: "F05" would otherwise count as 5.
    return key[1] != '0' && number >= 1 && number <= 12;
}

// The key's written form, or empty when it is not one we take.
std::string key_name(std::string_view part)
{
    const std::string name = upper(part);
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name;
    if (is_function_key(name)) return name;
    if (name == "SPACE") return "Space";
    return {};
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text)
{
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (text.empty()) return fail("단축키가 비어 있습니다.");

    std::vector<std::string_view> parts;
    // Empty parts are kept, so "Ctrl++M" fails as a modifier and "Ctrl+" as a key. Spaces are not
    // trimmed.
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }

    Shortcut shortcut;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string name = upper(parts[i]);
        bool* flag = name == "CTRL"    ? &shortcut.ctrl
                     : name == "ALT"   ? &shortcut.alt
                     : name == "SHIFT" ? &shortcut.shift
                     : name == "SUPER" ? &shortcut.super
                                       : nullptr;
        if (flag == nullptr) {
            return fail("단축키 " + quoted + "의 \"" + std::string(parts[i]) +
                        "\"은(는) 보조 키가 아닙니다. Ctrl, Alt, Shift, Super 중에서 고르세요.");
        }
        if (*flag) return fail("단축키 " + quoted + "에 같은 보조 키가 두 번 들어 있습니다.");
        *flag = true;
    }

    // The split always yields at least one part, so back() is valid.
    shortcut.key = key_name(parts.back());
    if (shortcut.key.empty()) {
        return fail("단축키 " + quoted + "의 마지막 키는 A-Z, 0-9, F1-F12, Space 중 하나여야 합니다.");
    }
    // Shift alone does not count: "Shift+M" is refused, "Shift+F5" passes.
    if (!shortcut.ctrl && !shortcut.alt && !shortcut.super && !is_function_key(shortcut.key)) {
        return fail("단축키 " + quoted + "에는 Ctrl, Alt, Super 중 하나 이상이 필요합니다.");
    }
    return shortcut;
}

std::string format_shortcut(const Shortcut& shortcut)
{
    std::string text;
    if (shortcut.ctrl) text += "Ctrl+";
    if (shortcut.alt) text += "Alt+";
    if (shortcut.shift) text += "Shift+";
    if (shortcut.super) text += "Super+";
    return text + shortcut.key;
}

}  // namespace norvane::settings
