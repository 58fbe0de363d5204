// The clipboard as CF_UNICODETEXT: what is written is what another program reads.

#include "platform/windows/win32_clipboard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

// The clipboard's text as another program would read it.
std::optional<std::string> clipboard_text()
{
    // The clipboard can be open in one place at a time. Fifty tries 20 ms apart wait about a
    // second for whoever holds it.
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::optional<std::string> text;
    // The handle stays the clipboard's property, so it is unlocked but not freed. Without Unicode
    // text the result stays nullopt, which differs from an empty string.
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // Copied out while the memory is still locked.
            text = win32::to_utf8(wide);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

TEST(Win32Clipboard, RoundTripsKoreanTextWithLineBreaks)
{
    Win32Clipboard clipboard;
    // The empty text must come back as an empty string, not as a missing one.
    for (const std::string text : {"안녕하세요\n반갑습니다", "plain", "", "emoji 🎉 and tab\t."}) {
        ASSERT_TRUE(clipboard.write_text(text).has_value()) << text;
        EXPECT_EQ(clipboard_text(), text);
    }
}

TEST(Win32Clipboard, RefusesTextThatIsNotUtf8AndKeepsTheClipboard)
{
    Win32Clipboard clipboard;
    ASSERT_TRUE(clipboard.write_text("kept").has_value());
    // In UTF-8 the byte 0xe9 opens a three-byte sequence, and here nothing follows it.
    auto written = clipboard.write_text("caf\xe9");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "the text is not valid UTF-8");
    EXPECT_EQ(clipboard_text(), "kept");
}

// Another program opens the clipboard; the write waits for it within its patience.
TEST(Win32Clipboard, WaitsBrieflyForAnotherProgramThenGivesUp)
{
    // The first argument is the total wait: 2000 ms outlasts the 300 ms hold below, while 100 ms
    // does not outlast the 1000 ms one.
    Win32Clipboard patient(std::chrono::milliseconds(2000), std::chrono::milliseconds(10));
    Win32Clipboard hasty(std::chrono::milliseconds(100), std::chrono::milliseconds(10));
    ASSERT_TRUE(patient.write_text("before").has_value());

    // A second thread plays the other program; it opens the clipboard, sleeps and closes it.
    auto hold = [](std::chrono::milliseconds how_long) {
        return std::thread([how_long] {
            ASSERT_TRUE(::OpenClipboard(nullptr));
            std::this_thread::sleep_for(how_long);
            ::CloseClipboard();
        });
    };
    std::thread holder = hold(std::chrono::milliseconds(1000));
    // Gives the holder time to open the clipboard. The hasty write then runs from about 100 ms to
    // 200 ms, well inside the 1000 ms hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto refused = hasty.write_text("too soon");
    // Joined before the clipboard is read, so it is closed again by then.
    holder.join();
    ASSERT_FALSE(refused.has_value());
    // Only the start is fixed; the rest of the message is printed if the check fails.
    EXPECT_TRUE(refused.error().starts_with("another program keeps the clipboard open: ")) << refused.error();
    EXPECT_EQ(clipboard_text(), "before");

    holder = hold(std::chrono::milliseconds(300));
    // The patient write starts about 100 ms into the hold and has to keep trying for some 200 ms
    // more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto waited = patient.write_text("after the wait");
    holder.join();
    EXPECT_TRUE(waited.has_value()) << waited.error();
    EXPECT_EQ(clipboard_text(), "after the wait");
}

}  // namespace
}  // namespace norvane::platform
