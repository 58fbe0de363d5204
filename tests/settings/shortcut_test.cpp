/*
 * Checks parse_shortcut and format_shortcut against each other. Texts from a table are parsed;
 * accepted ones are written in their standard form and parsed again, while refused ones must carry
 * an error message. A second test fixes the exact wording of three refusals.
 */
#include "settings/shortcut.h"

#include <gtest/gtest.h>

namespace norvane::settings {
namespace {

struct ReadCase {
    const char* text;
    const char* want;  // the written form, or nullptr when it must be refused
};

TEST(Shortcut, ReadsAndWritesCombinations)
{
    // Case and order of the modifiers are free on input, but the written order is Ctrl, Alt,
    // Shift, Super, then the key: "Super+Shift+Alt+Ctrl+0" becomes "Ctrl+Alt+Shift+Super+0".
    // Function keys may stand alone, as "F5" does.
    const ReadCase cases[] = {
        {"Ctrl+Alt+M", "Ctrl+Alt+M"},
        {"alt+ctrl+m", "Ctrl+Alt+M"},
        {"Super+Shift+Alt+Ctrl+0", "Ctrl+Alt+Shift+Super+0"},
        {"Ctrl+Space", "Ctrl+Space"},
        {"super+space", "Super+Space"},
        {"F5", "F5"},
        {"Shift+F12", "Shift+F12"},
        {"f1", "F1"},
        {"Alt+9", "Alt+9"},
        // A plain or shifted key would be taken from every other program.
        {"M", nullptr},
        {"Shift+M", nullptr},
        {"Space", nullptr},
        {"Shift+Space", nullptr},
        // Keys outside the set.
        {"Ctrl+F13", nullptr},
        {"Ctrl+F0", nullptr},
        {"Ctrl+F01", nullptr},
        {"Ctrl+Tab", nullptr},
        {"Ctrl+MM", nullptr},
        {"Ctrl+ä", nullptr},
        // Broken forms.
        {"", nullptr},
        {"Ctrl+", nullptr},
        {"+M", nullptr},
        {"Ctrl++M", nullptr},
        {"Ctrl+Ctrl+M", nullptr},
        {"Ctrl+Alt", nullptr},
        {"Hyper+M", nullptr},
        {"Ctrl +M", nullptr},
        {"Ctrl+M+Alt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_shortcut(c.text);
        if (c.want == nullptr) {
            ASSERT_FALSE(parsed);
            EXPECT_NE(parsed.error().find("단축키"), std::string::npos) << parsed.error();
        } else {
            // Must stop the test here on a refusal, since the next lines dereference the result.
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(format_shortcut(*parsed), c.want);
            // The written form reads back as the same combination.
            auto again = parse_shortcut(format_shortcut(*parsed));
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, *parsed);
        }
    }
}

TEST(Shortcut, RefusalSaysWhatIsWrong)
{
    // Shift does not count as the required modifier, and the message quotes the whole input.
    EXPECT_EQ(parse_shortcut("Shift+M").error(), "단축키 \"Shift+M\"에는 Ctrl, Alt, Super 중 하나 이상이 필요합니다.");
    EXPECT_EQ(parse_shortcut("Ctrl+Tab").error(),
              "단축키 \"Ctrl+Tab\"의 마지막 키는 A-Z, 0-9, F1-F12, Space 중 하나여야 합니다.");
    // This message names the offending part as well as the whole text.
    EXPECT_EQ(parse_shortcut("Hyper+M").error(),
              "단축키 \"Hyper+M\"의 \"Hyper\"은(는) 보조 키가 아닙니다. Ctrl, Alt, Shift, Super 중에서 고르세요.");
}

}  // namespace
}  // namespace norvane::settings
