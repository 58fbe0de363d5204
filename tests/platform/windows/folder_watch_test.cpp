// The folder watch on Windows (ReadDirectoryChangesW), on real files under
// wine or Windows: what another program's writes beside the store look like
// to the window.

#include "platform/folder_watch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace norvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the watch told, as it arrives on the watch's thread.
class Told {
public:
    FolderChanged callback()
    {
        return [this](std::vector<std::string> names) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(names));
            m_arrived.notify_all();
        };
    }

    // The next call's names, or nothing when none came in time.
    std::optional<std::vector<std::string>> next(std::chrono::milliseconds within = 10s)
    {
        std::unique_lock lock(m_mutex);
        if (!m_arrived.wait_for(lock, within, [this] { return m_taken < m_calls.size(); })) return std::nullopt;
        return m_calls[m_taken++];
    }

    // The names of every call until none came for half a second, after the
    // first, which must come `within`.
    std::vector<std::string> all(std::chrono::milliseconds within = 10s)
    {
        std::vector<std::string> names;
        for (auto call = next(within); call; call = next(500ms)) names.insert(names.end(), call->begin(), call->end());
        return names;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::vector<std::string>> m_calls;
    std::size_t m_taken = 0;
};

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::ranges::find(names, name) != names.end();
}

TEST(FolderWatch, TellsOfEachWayAnotherProgramChangesTheStore)
{
    test::TempFolder home;
    const fs::path folder = home.path() / "Norvane";
    fs::create_directories(folder);
    write_text(folder / "memos.json", "[]");
    Told told;
    auto watch = watch_folder(folder, 150ms, told.callback());
    ASSERT_TRUE(watch.has_value()) << watch.error();

    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> named;  // among the names told
    };
    const Case cases[] = {
        {"written in place", [&] { write_text(folder / "memos.json", "[ ]"); }, {"memos.json"}},
        {"moved into place",
         [&] {
             write_text(folder / "memos.json.part", "[  ]");
             ASSERT_TRUE(::MoveFileExW((folder / "memos.json.part").c_str(), (folder / "memos.json").c_str(),
                                       MOVEFILE_REPLACE_EXISTING));
         },
         {"memos.json.part", "memos.json"}},
        {"written by another program",
         [&] {
             const std::wstring command = L"cmd /c echo [] > \"" + (folder / "memos.json").wstring() + L"\"";
             ASSERT_EQ(::_wsystem(command.c_str()), 0);
         },
         {"memos.json"}},
        {"a copy left beside it", [&] { write_text(folder / "memos-LAPTOP.json", "[]"); }, {"memos-LAPTOP.json"}},
        {"removed", [&] { fs::remove(folder / "memos.json"); }, {"memos.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        auto names = told.all();
        ASSERT_FALSE(names.empty()) << "nothing told";
        for (const std::string& name : c.named) EXPECT_TRUE(has(names, name)) << name;
    }
    // Files in a subfolder are not the store's.
    fs::create_directories(folder / "backups");
    told.all(500ms);
    write_text(folder / "backups" / "memos-2026-01-01.json", "[]");
    for (const std::string& name : told.all(1s)) EXPECT_EQ(name.find("memos-2026"), std::string::npos) << name;
}

TEST(FolderWatch, WatchesAFolderThatAppearsLater)
{
    test::TempFolder home;
    const fs::path folder = home.path() / "Norvane";
    Told told;
    auto watch = watch_folder(folder, 150ms, told.callback());
    ASSERT_TRUE(watch.has_value()) << watch.error();
    fs::create_directories(folder);
    // The folder is looked for once a second; a file written before the watch
    // opens it is not seen, so writes go on until one is.
    std::optional<std::vector<std::string>> names;
    for (int attempt = 0; attempt < 10 && !names; ++attempt) {
        write_text(folder / "memos.json", std::string(static_cast<std::size_t>(attempt + 1), ' ') + "[]");
        names = told.next(1s);
    }
    ASSERT_TRUE(names.has_value()) << "nothing told";
    EXPECT_TRUE(has(*names, "memos.json"));
}

TEST(FolderWatch, EndsWithNothingMoreToldWhenDestroyed)
{
    test::TempFolder home;
    Told told;
    auto watch = watch_folder(home.path(), 150ms, told.callback());
    ASSERT_TRUE(watch.has_value()) << watch.error();
    watch->reset();
    write_text(home.path() / "memos.json", "[]");
    EXPECT_FALSE(told.next(500ms).has_value());
}

}  // namespace
}  // namespace norvane::platform
