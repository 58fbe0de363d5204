#pragma once

// A host for the commands under test: fixed folders under a fresh temporary
// folder, a clipboard that records (and can be made to fail), background
// tasks on a real pool, and dialogs answered from a script.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"
#include "platform/folders.h"
#include "platform/task_pool.h"
#include "store/memo.h"
#include "store/memo_json.h"
#include "store/memo_state.h"
#include "store/store_file.h"
#include "temp_folder.h"

namespace norvane::testing {

using test::TempFolder;

class RecordingClipboard final : public platform::Clipboard {
public:
    Result<void> write_text(std::string_view text) override
    {
        if (failure) {
            return fail(*failure);
        }
        writes.emplace_back(text);
        return {};
    }

    std::vector<std::string> writes;
    std::optional<std::string> failure;
};

class TestApp final : public AppHandle {
public:
    explicit TestApp(const std::filesystem::path& root)
        : m_folders(root / "Documents", root / "roaming")
    {
    }

    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return clip; }
    void spawn(std::function<void()> task) override { m_workers.post(std::move(task)); }

    Result<bool> show_dialog(const platform::DialogRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        dialogs.push_back(request);
        return dialog_answer;
    }

    Result<Updater*> updater() override
    {
        if (the_updater == nullptr) {
            return fail("업데이트 서버가 설정되지 않았습니다.");
        }
        return the_updater;
    }

    [[noreturn]] void restart() override { std::abort(); }

    void wait_for_tasks() { m_workers.wait_idle(); }

    RecordingClipboard clip;
    std::vector<platform::DialogRequest> dialogs;
    Result<bool> dialog_answer = false;
    Updater* the_updater = nullptr;

private:
    platform::FixedFolders m_folders;
    std::mutex m_mutex;
    platform::TaskPool m_workers{2};
};

// Keeps the one reply a call gets.
class CapturingResponder final : public Responder {
public:
    void resolve(std::string json_text) override { record(true, std::move(json_text)); }
    void reject(std::string json_text) override { record(false, std::move(json_text)); }

    // Waits (up to a generous limit) for a reply from another thread.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_replied.wait_for(lock, std::chrono::seconds(30), [this] { return replies > 0; });
    }

    int replies = 0;
    bool ok = false;
    std::string text;

private:
    void record(bool success, std::string json_text)
    {
        std::lock_guard lock(m_mutex);
        ++replies;
        ok = success;
        text = std::move(json_text);
        m_replied.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_replied;
};

inline std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A memo with the given id, title and pin; content is "<id> content".
inline Memo make_memo(std::string id, bool pinned = false, std::int64_t sort_order = 0)
{
    Memo memo;
    memo.title = "title " + id;
    memo.content = "content " + id;
    memo.id = std::move(id);
    memo.pinned = pinned;
    memo.sort_order = sort_order;
    memo.created_at = Timestamp{1'700'000'000, 0};
    memo.updated_at = Timestamp{1'700'000'100, 500'000'000};
    return memo;
}

// The ids of `memos` in list order.
inline std::vector<std::string> ids_of(const MemoList& memos)
{
    std::vector<std::string> ids;
    for (const Memo& memo : memos) {
        ids.push_back(memo.id);
    }
    return ids;
}

// A temporary store with a host and a state, for driving commands.
class CommandFixture : public ::testing::Test {
protected:
    std::filesystem::path store_path() const { return m_root.path() / "Documents" / "Norvane" / "memos.json"; }
    std::filesystem::path legacy_path() const
    {
        return m_root.path() / "roaming" / "com.tesselink.norvane" / "memos.json";
    }

    // Puts `memos` (ordered) into the store file, as the program would write them.
    void seed_store(MemoList memos)
    {
        order_memos(memos);
        write_bytes(store_path(), to_file_text(memos));
    }

    // The list the state holds right now (empty when nothing is held).
    MemoList state_list() { return copy_state(state); }

    // Runs one call through the dispatcher and returns its responder.
    std::shared_ptr<CapturingResponder> call(std::string_view command, const nlohmann::json& args = nlohmann::json::object())
    {
        auto responder = std::make_shared<CapturingResponder>();
        EXPECT_TRUE(dispatch(app, state, command, args, responder)) << command;
        return responder;
    }

    TempFolder m_root{"norvane-commands"};
    TestApp app{m_root.path()};
    MemoState state;
};

}  // namespace norvane::testing
