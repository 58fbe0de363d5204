/*
 * Runs SettingsFile against real files in a temporary folder. A test puts bytes on disk or leaves
 * the file out, loads it, then changes or remembers a value, and compares the values in memory,
 * the stderr text and the exact bytes left behind. Loading the same path again stands for a later
 * start of the program. The cases turn on the difference between change, which may replace a
 * broken file, and remember, which must leave it alone.
 */
#include "settings/host_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace norvane::settings {
namespace {

namespace fs = std::filesystem;

// Creates the parent folder first, because the fixture only names a path inside "Norvane" and does
// not make that folder. Truncation lets one test write the same path several times.
void write_bytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Binary mode keeps line ends as they are, so expected texts can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsFileTest : public testing::Test {
protected:
    test::TempFolder home{"norvane-settings"};
    // Built from home, so it must stay declared after it.
    fs::path file = home.path() / "Norvane" / "settings.json";
};

TEST_F(SettingsFileTest, LivesInNorvaneUnderTheConfigurationFolder)
{
    EXPECT_EQ(settings_file_path(platform::FixedFolders(std::nullopt, fs::path("/c/roaming"))),
              fs::path("/c/roaming/Norvane/settings.json"));
    // A Documents folder does not stand in for the configuration folder: without the latter there
    // is no path.
    EXPECT_EQ(settings_file_path(platform::FixedFolders(fs::path("/docs"), std::nullopt)), std::nullopt);
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndAChangeWritesAllFour)
{
    // A missing file is the normal first start, so loading it must print nothing and must not
    // create it.
    testing::internal::CaptureStderr();
    auto settings = SettingsFile::load(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(settings.values(), HostSettings{});
    EXPECT_FALSE(fs::exists(file));

    auto changed = settings.change(nlohmann::json{{"pasteAfterCopy", true}, {"shortcut", "shift+super+f2"}});
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(changed->shortcut, "Shift+Super+F2");
    EXPECT_TRUE(changed->paste_after_copy);
    // The two changed keys come first, in the sorted order of a json object, followed by the
    // defaults that were not in the file.
    EXPECT_EQ(read_bytes(file), "{\n"
                                "  \"pasteAfterCopy\": true,\n"
                                "  \"shortcut\": \"Shift+Super+F2\",\n"
                                "  \"closeToTray\": true,\n"
                                "  \"startAtLogin\": false\n"
                                "}\n");
    EXPECT_EQ(SettingsFile::load(file).values(), *changed);
}

TEST_F(SettingsFileTest, KeysItDoesNotKnowSurviveEveryWrite)
{
    write_bytes(file, R"({"gpu": {"off": true}, "closeToTray": false, "zeta": [1, 2]})");
    auto settings = SettingsFile::load(file);
    EXPECT_FALSE(settings.values().close_to_tray);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(settings.value("gpu"), (nlohmann::json{{"off", true}}));

    ASSERT_TRUE(settings.change(nlohmann::json{{"startAtLogin", true}}));
    ASSERT_TRUE(settings.remember("trayNoticeShown", true));
    // Keys already in the file keep their places. After them come the changed startAtLogin, the
    // defaults still missing, and last the remembered trayNoticeShown.
    EXPECT_EQ(read_bytes(file), "{\n"
                                "  \"gpu\": {\n"
                                "    \"off\": true\n"
                                "  },\n"
                                "  \"closeToTray\": false,\n"
                                "  \"zeta\": [\n"
                                "    1,\n"
                                "    2\n"
                                "  ],\n"
                                "  \"startAtLogin\": true,\n"
                                "  \"shortcut\": \"Ctrl+Alt+M\",\n"
                                "  \"pasteAfterCopy\": false,\n"
                                "  \"trayNoticeShown\": true\n"
                                "}\n");
}

TEST_F(SettingsFileTest, AKeyWrittenMeanwhileIsKept)
{
    auto settings = SettingsFile::load(file);
    ASSERT_TRUE(settings.change(nlohmann::json{{"closeToTray", false}}));
    // Someone else (an edit by hand, another part of the program) adds a key.
    write_bytes(file, R"({"closeToTray": false, "gpuOff": true})");
    // These settings were loaded before gpuOff was added, so the change can keep that key only by
    // reading the file again when it writes.
    ASSERT_TRUE(settings.change(nlohmann::json{{"pasteAfterCopy", true}}));
    auto again = SettingsFile::load(file);
    EXPECT_EQ(again.value("gpuOff"), nlohmann::json(true));
    EXPECT_TRUE(again.values().paste_after_copy);
    EXPECT_FALSE(again.values().close_to_tray);
}

TEST_F(SettingsFileTest, AFileThatDoesNotReadGivesDefaultsAndStaysAsItIs)
{
    const std::string cases[] = {
        "{\"shortcut\": \"Ctrl+Alt+K\",",  // cut short
        "[true]",                           // not an object
        "",                                 // empty
        "{\"shortcut\": \"\xff\"}",         // not UTF-8
    };
    // The cases share one path, and each turn overwrites what the last one left.
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes);
        write_bytes(file, bytes);
        testing::internal::CaptureStderr();
        auto settings = SettingsFile::load(file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.values(), HostSettings{});
        // One line of warning per load, and it must name the file.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("settings.json"), std::string::npos) << err;

        // A note of the program's own does not overwrite it.
        EXPECT_FALSE(settings.remember("trayNoticeShown", true));
        EXPECT_EQ(read_bytes(file), bytes);
        EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
    }
}

TEST_F(SettingsFileTest, AUserChangeOverABrokenFileKeepsItsBytesAside)
{
    const std::string broken = "{\"shortcut\": \"Ctrl+Alt+K\", \"mine\": ";
    write_bytes(file, broken);
    testing::internal::CaptureStderr();
    auto settings = SettingsFile::load(file);
    // Unlike remember, a change goes through over a broken file, but only with the old bytes kept
    // beside it.
    auto changed = settings.change(nlohmann::json{{"closeToTray", false}});
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(read_bytes(file.string() + ".unreadable"), broken);
    auto again = SettingsFile::load(file);
    EXPECT_FALSE(again.values().close_to_tray);
    // Nothing is salvaged from the broken text: its complete "Ctrl+Alt+K" entry gives way to the
    // default.
    EXPECT_EQ(again.values().shortcut, "Ctrl+Alt+M");
}

TEST_F(SettingsFileTest, AValueOfTheWrongKindGivesThatDefaultOnly)
{
    // Each key is judged alone: "Shift+M" is text but not an allowed shortcut, "no" is not a
    // boolean, and the valid pasteAfterCopy still counts.
    write_bytes(file, R"({"shortcut": "Shift+M", "closeToTray": "no", "pasteAfterCopy": true})");
    testing::internal::CaptureStderr();
    auto settings = SettingsFile::load(file);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.values().shortcut, "Ctrl+Alt+M");
    EXPECT_TRUE(settings.values().close_to_tray);
    EXPECT_TRUE(settings.values().paste_after_copy);
    EXPECT_NE(err.find("\"shortcut\""), std::string::npos) << err;
    EXPECT_NE(err.find("\"closeToTray\""), std::string::npos) << err;
}

TEST_F(SettingsFileTest, ABadChangeIsRefusedAndChangesNothing)
{
    write_bytes(file, R"({"shortcut": "Ctrl+Alt+K"})");
    struct Case {
        const char* name;
        nlohmann::json changes;
        const char* want;
    };
    const Case cases[] = {
        {"unknown key", {{"theme", "dark"}}, "알 수 없는 설정입니다: theme"},
        {"wrong kind", {{"closeToTray", 1}}, "설정 \"closeToTray\"의 값은 true 또는 false여야 합니다."},
        {"shortcut not text", {{"shortcut", 5}}, "단축키는 \"Ctrl+Alt+M\" 같은 글이어야 합니다."},
        {"bad shortcut", {{"shortcut", "Shift+A"}, {"pasteAfterCopy", true}},
         "단축키 \"Shift+A\"에는 Ctrl, Alt, Super 중 하나 이상이 필요합니다."},
        {"not an object", nlohmann::json::array(), "설정 변경 내용이 객체가 아닙니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = SettingsFile::load(file);
        auto changed = settings.change(c.changes);
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error(), c.want);
        EXPECT_EQ(settings.values().shortcut, "Ctrl+Alt+K");
        // The "bad shortcut" case also sends a valid pasteAfterCopy, so this shows that a change
        // is applied whole or not at all.
        EXPECT_FALSE(settings.values().paste_after_copy);
        // The original is on one line while a written file is indented, so even a rewrite with
        // equal values would show here.
        EXPECT_EQ(read_bytes(file), R"({"shortcut": "Ctrl+Alt+K"})");
    }
}

TEST_F(SettingsFileTest, AWriteThatFailsSaysSoAndKeepsTheOldValues)
{
    // A file where the Norvane folder must be.
    write_bytes(home.path() / "Norvane", "not a folder");
    auto settings = SettingsFile::load(file);
    auto changed = settings.change(nlohmann::json{{"startAtLogin", true}});
    ASSERT_FALSE(changed);
    // rfind with position 0 matches only at the start, which tests the prefix and leaves the
    // system's own reason open.
    EXPECT_EQ(changed.error().rfind("설정 파일을 저장하지 못했습니다: ", 0), 0u) << changed.error();
    // The new value must not stay in memory when it could not be saved.
    EXPECT_FALSE(settings.values().start_at_login);
    EXPECT_EQ(read_bytes(home.path() / "Norvane"), "not a folder");
}

}  // namespace
}  // namespace norvane::settings
