// The store file as users keep it, through running bridges over real files:
// two programs on one store, edits made outside, links, narrowed permission
// bits, a read-only file, folders that cannot be looked into, and the
// file-size limit.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// File errors are compared as this prefix followed by the system's own text and number, for
// example "Permission denied (os error 13)". Tests that know the exact error compare the whole
// reply, so a change in wording or number shows up here.
constexpr const char* k_file_prefix = "파일 작업 중 오류가 발생했습니다: ";

// One running bridge, driven a call at a time.
class LiveBridge {
public:
    // `file_size_limit`: when set, the bridge runs with that RLIMIT_FSIZE;
    // `preload`: a library preloaded into it.
    explicit LiveBridge(const fs::path& home, rlim_t file_size_limit = RLIM_INFINITY, std::string preload = {})
    {
        // Two pipes: calls go through `in` to the bridge's standard input, replies come back
        // through `out` from its standard output. In each pair, index 0 is the read end and index
        // 1 the write end.
        int in[2], out[2];
        // Close-on-exec, so that a second bridge does not hold the first one's input open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child in the order they are added. Duplicating onto 0 and 1
        // must come before the closes below, or there would be nothing left to duplicate. The
        // duplicates do not carry the close-on-exec flag, so they stay open in the bridge.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        // The environment is built from nothing instead of being copied from the test process, so
        // HOME is the test's folder and no variable of the person running the tests can move the
        // store elsewhere.
        std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        if (!preload.empty()) env.push_back("LD_PRELOAD=" + preload);
        // The pointers refer into the strings of `env`. They are taken only after the last
        // push_back, since a growing vector may move its strings, and `env` has to live until the
        // spawn has returned.
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = NORVANE_BRIDGE_PATH;
        char* argv[] = {program.data(), nullptr};

        // Limits are inherited; ours is put back once the child has its own.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered. The hard limit stays as it was, so this process can
        // raise its own soft limit again after the spawn without special rights. Between the two
        // setrlimit calls the test process is under the small limit too, so nothing should write
        // files there.
        if (file_size_limit != RLIM_INFINITY) {
            rlimit small = saved;
            small.rlim_cur = file_size_limit;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // posix_spawn returns the error number itself, 0 for success. The result is kept rather
        // than acted on at once, so that the limit is restored and the actions are released before
        // the constructor can throw.
        const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (spawned != 0) throw std::runtime_error("cannot start " + program);
        // The test keeps the write end of the input and the read end of the output. The bridge's
        // own ends were closed above: if this process still held the write end of `out`, read_line
        // would never see end of file after the bridge has gone.
        m_in = in[1];
        m_out = out[0];
    }
    // A copy would close the same descriptors and wait for the same process a second time.
    LiveBridge(const LiveBridge&) = delete;
    LiveBridge& operator=(const LiveBridge&) = delete;
    // Ends the bridge when a test leaves early through a failed ASSERT. After an explicit finish()
    // this does nothing more.
    ~LiveBridge() { finish(); }

    // Sends one call and returns its reply line (event lines are skipped).
    json call(const std::string& command, json args = json::object())
    {
        // Ids start at 1 for each LiveBridge and grow by one per call. Tests rely on this when
        // they compare whole replies: the third call on a fresh bridge is answered with id 3.
        const int id = ++m_next_id;
        // dump() without an indent gives a single line and escapes line breaks inside strings, so
        // the added newline is the only one and marks the end of the call.
        const std::string line = json{{"id", id}, {"command", command}, {"args", std::move(args)}}.dump() + "\n";
        if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return json();
        for (;;) {
            std::string reply = read_line();
            // read_line gives an empty string at end of file or on a read error. The null value
            // returned here contains neither "ok" nor "error", so the caller's check fails instead
            // of the test hanging.
            if (reply.empty()) return json();  // the bridge went away
            json parsed = json::parse(reply);
            if (parsed.contains("id") && parsed["id"] == id) return parsed;
        }
    }

    // Closes its input and returns how it ended: its exit code, or -signal.
    int finish()
    {
        // m_pid is 0 once the bridge has been waited for. A second call, such as the destructor's
        // after a test has called finish(), returns the stored result and leaves the descriptors
        // alone, whose numbers may belong to something else by then.
        if (m_pid <= 0) return m_status;
        ::close(m_in);
        // The input is closed before waiting because end of input is what tells the bridge to
        // stop. In the other order, both sides would wait for each other.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_out);
        m_pid = 0;
        // An exit code is 0 or more and a signal becomes negative, so the two cannot be confused:
        // exit code 9 gives 9, death by signal 9 gives -9.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return m_status;
    }

private:
    // A read may bring half a line or several at once, so the bytes collect in m_buffer and one
    // line is cut off per call. With "a\nb" buffered, this returns "a", drops the newline and
    // keeps "b" for the next call. It reads from the pipe only when no whole line is waiting.
    std::string read_line()
    {
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t got = ::read(m_out, chunk, sizeof chunk);
            // 0 means the bridge closed its output, a negative value means an error. An unfinished
            // last line is not returned as if it were complete.
            if (got <= 0) return {};
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Greater than 0 only while there is a bridge still to be waited for.
    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    // What finish() returns on repeated calls; -1 until a bridge has ended.
    int m_status = -1;
    int m_next_id = 0;
    // Bytes read from the pipe but not yet handed out as lines. They must survive between calls,
    // because an event and a reply can arrive in one read.
    std::string m_buffer;
};

// The null id stands for a memo that does not exist yet, so each call with these arguments adds
// one. The content follows from the title: "one" gets "one content".
json save_args(const std::string& title)
{
    return {{"payload", {{"id", nullptr}, {"title", title}, {"content", title + " content"}, {"color", "sky"}}}};
}

// Keeps the order of the list, so that one comparison checks which memos are there and where they
// stand.
std::vector<std::string> titles_of(const json& list)
{
    std::vector<std::string> titles;
    for (const json& memo : list) titles.push_back(memo["title"]);
    return titles;
}

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Overwrites the file in place: an existing file keeps its permission bits, and a link is
// followed. The stream is a temporary, so the text is flushed and the file closed by the end of
// the statement, before a bridge can look at it.
void spill(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test a HOME of its own. Bridges are local to the test bodies, so their destructors
// have ended them before TearDown removes the folder they write to.
class BridgeStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place and creates the folder, so `pattern` holds the real
        // path only after the call.
        std::string pattern = (fs::temp_directory_path() / "norvane-bridge-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
    }
    void TearDown() override { fs::remove_all(m_home); }

    fs::path folder() const { return m_home / "Documents" / "Norvane"; }
    fs::path store_path() const { return folder() / "memos.json"; }

    fs::path m_home;
};

// The calls are interleaved so that each bridge holds an outdated list when it writes. A bridge
// that saved its own list without first taking up what the file holds would erase the other one's
// memo.
TEST_F(BridgeStore, TwoBridgesOnOneHomeKeepEachOthersChanges)
{
    LiveBridge first(m_home);
    LiveBridge second(m_home);
    ASSERT_EQ(first.call("load_memos")["ok"], json::array());
    ASSERT_EQ(second.call("load_memos")["ok"], json::array());

    ASSERT_TRUE(first.call("save_memo", save_args("one")).contains("ok"));
    ASSERT_TRUE(second.call("save_memo", save_args("two")).contains("ok"));
    // The first bridge last saw the store with only "one" in it. Its reply has to contain "two" as
    // well, which it can only have learned from the file.
    const json third = first.call("save_memo", save_args("three"));
    ASSERT_TRUE(third.contains("ok")) << third.dump();
    EXPECT_EQ(titles_of(third["ok"]), (std::vector<std::string>{"one", "two", "three"}));

    // A pin by the second one keeps the third memo it never saw.
    const std::string two_id = third["ok"][1]["id"];
    const json pinned = second.call("toggle_pin", {{"id", two_id}});
    ASSERT_TRUE(pinned.contains("ok")) << pinned.dump();
    // Pinning moves a memo ahead of the unpinned ones, and the rest keep their order: one, two,
    // three becomes two, one, three.
    EXPECT_EQ(titles_of(pinned["ok"]), (std::vector<std::string>{"two", "one", "three"}));
    EXPECT_EQ(titles_of(json::parse(slurp(store_path()))), (std::vector<std::string>{"two", "one", "three"}));
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
}

TEST_F(BridgeStore, AMemoAddedOutsideSurvivesTheNextCopy)
{
    LiveBridge bridge(m_home);
    const json saved = bridge.call("save_memo", save_args("mine"));
    ASSERT_TRUE(saved.contains("ok")) << saved.dump();

    // Another writer adds a memo, keeping the file's form.
    json file = json::parse(slurp(store_path()));
    // Starting from a copy of a real record keeps all fields the bridge wrote. Only the id, the
    // title and the place are changed, so the result is a valid second memo.
    json outside = file[0];
    outside["id"] = "outside";
    outside["title"] = "theirs";
    outside["sort_order"] = 1;
    file.push_back(outside);
    spill(store_path(), file.dump(2));

    const json copied = bridge.call("copy_memo_to_clipboard", {{"id", saved["ok"][0]["id"]}});
    ASSERT_TRUE(copied.contains("ok")) << copied.dump();
    EXPECT_EQ(titles_of(copied["ok"]), (std::vector<std::string>{"mine", "theirs"}));
    // Copying counts as a use and rewrites the store. The count must go up on "mine" while the
    // foreign memo is carried along in the same write.
    EXPECT_EQ(copied["ok"][0]["use_count"], 1);
    EXPECT_EQ(titles_of(json::parse(slurp(store_path()))), (std::vector<std::string>{"mine", "theirs"}));
}

TEST_F(BridgeStore, AnOutsideEditThatBreaksTheFileFailsTheNextChangeAndLeavesItAlone)
{
    LiveBridge bridge(m_home);
    const json saved = bridge.call("save_memo", save_args("mine"));
    ASSERT_TRUE(saved.contains("ok")) << saved.dump();
    // One comma after the closing bracket is enough to make the text invalid JSON while the user's
    // memo is still readable in it. That is why the file must not be replaced by the list in
    // memory.
    const std::string broken = slurp(store_path()) + ",";
    spill(store_path(), broken);

    const json copied = bridge.call("copy_memo_to_clipboard", {{"id", saved["ok"][0]["id"]}});
    ASSERT_TRUE(copied.contains("error")) << copied.dump();
    // Only the start is compared, as the rest is the detail of what could not be read.
    EXPECT_TRUE(copied["error"].get<std::string>().starts_with("메모 데이터 직렬화 중 오류가 발생했습니다: "))
        << copied.dump();
    EXPECT_EQ(slurp(store_path()), broken);
    // A second change, of another kind, must be refused too: the first failure must not lead the
    // bridge to overwrite the file on its next attempt.
    EXPECT_TRUE(bridge.call("save_memo", save_args("another")).contains("error"));
    EXPECT_EQ(slurp(store_path()), broken);
}

TEST_F(BridgeStore, ALinkedStoreStaysALinkWithTheNewContentInItsTarget)
{
    const fs::path synced = m_home / "Sync" / "memos.json";
    spill(synced, "[]");
    fs::create_directories(folder());
    // A relative target is resolved from the folder of the link, so from Documents/Norvane two
    // steps up lead to the home folder and on to Sync/memos.json.
    fs::create_symlink("../../Sync/memos.json", store_path());

    LiveBridge bridge(m_home);
    const json saved = bridge.call("save_memo", save_args("linked"));
    ASSERT_TRUE(saved.contains("ok")) << saved.dump();
    // Renaming a new file onto the link's own path would turn the link into a plain file and cut
    // it off from the synced folder. Checking the link's text as well shows that it was not
    // recreated with another target.
    ASSERT_TRUE(fs::is_symlink(store_path()));
    EXPECT_EQ(fs::read_symlink(store_path()), "../../Sync/memos.json");
    EXPECT_EQ(titles_of(json::parse(slurp(synced))), std::vector<std::string>{"linked"});
    // The replacement was made beside the target; nothing is left over there.
    for (const auto& entry : fs::directory_iterator(synced.parent_path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(BridgeStore, WhatCannotBeLookedAtFailsInsteadOfLoadingEmpty)
{
    // `arrange` is a plain function pointer, so the lambdas can capture nothing and get the home
    // folder as a parameter. `want` is the whole error text, the same for loading and saving.
    struct Case {
        const char* name;
        void (*arrange)(const fs::path& home);
        std::string want;
    };
    const std::vector<Case> cases = {
        {"dangling link",
         [](const fs::path& home) {
             fs::create_directories(home / "Documents" / "Norvane");
             fs::create_symlink(home / "gone" / "memos.json", home / "Documents" / "Norvane" / "memos.json");
         },
         std::string(k_file_prefix) + "No such file or directory (os error 2)"},
        {"a file where the store folder must be",
         [](const fs::path& home) { spill(home / "Documents" / "Norvane", "not a folder"); },
         std::string(k_file_prefix) + "Not a directory (os error 20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a link or a plain file where the next one needs a
        // folder, so everything under Documents goes first.
        fs::remove_all(m_home / "Documents");
        c.arrange(m_home);
        // Memos in the older place must not be taken for the store either.
        spill(m_home / ".config" / "com.tesselink.norvane" / "memos.json", "[]");
        LiveBridge bridge(m_home);
        // Loading has to report the error. An empty list as the answer would look like a new
        // user's board, and the save after it would then start a new store.
        EXPECT_EQ(bridge.call("load_memos"), (json{{"id", 1}, {"error", c.want}}));
        EXPECT_EQ(bridge.call("save_memo", save_args("x")), (json{{"id", 2}, {"error", c.want}}));
        EXPECT_EQ(bridge.finish(), 0);
    }
    // Holds because the last case is the one that puts a file in the folder's place. A new case
    // after it would have to leave the same file behind.
    EXPECT_EQ(slurp(m_home / "Documents" / "Norvane"), "not a folder");
}

TEST_F(BridgeStore, NarrowedPermissionBitsSurviveASave)
{
    spill(store_path(), "[]");
    // 0600. A save that puts a new file in place of the old one has to carry these bits over, or
    // the new file would get the defaults, for example 0644 under a umask of 022, and others could
    // read the memos.
    fs::permissions(store_path(), fs::perms::owner_read | fs::perms::owner_write);
    LiveBridge bridge(m_home);
    ASSERT_TRUE(bridge.call("save_memo", save_args("private")).contains("ok"));
    struct stat info {};
    ASSERT_EQ(::stat(store_path().c_str(), &info), 0);
    // The mask drops the file type and keeps all twelve permission bits, so an added set-id or
    // sticky bit would be noticed as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(titles_of(json::parse(slurp(store_path()))), std::vector<std::string>{"private"});
}

TEST_F(BridgeStore, AStoreFileItsOwnerMayNotWriteIsLeftAsItIs)
{
    // The owner's write bit decides, whoever runs the bridge (root included).
    struct Case {
        const char* name;
        // The modes are 0444 and 0422. In the second, others could write the file, but the owner's
        // write bit is missing, so the save must still be refused.
        fs::perms mode;
    };
    const std::vector<Case> cases = {
        {"read-only for all", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"writable by the others only", fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write},
    };
    const std::string denied = std::string(k_file_prefix) + "Permission denied (os error 13)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_home / "Documents");
        LiveBridge bridge(m_home);
        // Made while the file is still writable, so that there is a real store to protect and an
        // id for the pin below.
        const json one = bridge.call("save_memo", save_args("one"));
        ASSERT_TRUE(one.contains("ok")) << one.dump();
        const std::string kept = slurp(store_path());
        fs::permissions(store_path(), c.mode);

        EXPECT_EQ(bridge.call("save_memo", save_args("two")), (json{{"id", 2}, {"error", denied}}));
        EXPECT_EQ(bridge.call("toggle_pin", {{"id", one["ok"][0]["id"]}}), (json{{"id", 3}, {"error", denied}}));
        EXPECT_EQ(slurp(store_path()), kept);
        EXPECT_EQ(fs::status(store_path()).permissions(), c.mode);
        // The owner's read bit is set in both modes, so loading goes on working and shows the list
        // without the refused memo or pin.
        EXPECT_EQ(bridge.call("load_memos"), (json{{"id", 4}, {"ok", one["ok"]}}));

        // Writable again: the state still holds the list from before the refused saves.
        fs::permissions(store_path(), fs::perms::owner_read | fs::perms::owner_write);
        const json three = bridge.call("save_memo", save_args("three"));
        ASSERT_TRUE(three.contains("ok")) << three.dump();
        // "two" must not turn up now. It would if the refused save had left it in the bridge's
        // memory, to be written along with the next change.
        EXPECT_EQ(titles_of(three["ok"]), (std::vector<std::string>{"one", "three"}));
        EXPECT_EQ(bridge.finish(), 0);
    }
}

TEST_F(BridgeStore, TheFileSizeLimitFailsTheSaveAndKeepsTheOldFileWhole)
{
    {
        // The inner scope ends this bridge before the file is measured and the limited bridge
        // starts.
        LiveBridge bridge(m_home);
        ASSERT_TRUE(bridge.call("save_memo", save_args("small")).contains("ok"));
    }
    const std::string before = slurp(store_path());
    // The old size plus 64 bytes leaves room for the existing file and a little more, but not for
    // a title of 4096 letters and a content that repeats it.
    LiveBridge limited(m_home, before.size() + 64);
    const json big = limited.call("save_memo", save_args(std::string(4096, 'x')));
    // By default, writing past the limit raises SIGXFSZ, which ends the process. A reply with
    // error 27 shows that the bridge outlives the signal and sees the failed write as an ordinary
    // file error.
    EXPECT_EQ(big, (json{{"id", 1}, {"error", std::string(k_file_prefix) + "File too large (os error 27)"}}));
    EXPECT_EQ(slurp(store_path()), before);
    // Still there, and still working within the limit.
    const json loaded = limited.call("load_memos");
    EXPECT_EQ(titles_of(loaded["ok"]), std::vector<std::string>{"small"});
    EXPECT_EQ(limited.finish(), 0);
}

TEST_F(BridgeStore, DeletedMemosArePutBackByRestore)
{
    LiveBridge bridge(m_home);
    json board;
    // `board` is replaced by each reply, so the indexes below refer to the latest order. After
    // this loop it is one, two, three, four.
    for (const char* title : {"one", "two", "three", "four"}) board = bridge.call("save_memo", save_args(title))["ok"];
    // Index 3 is "four"; pinned, it moves to the front. Index 2 in the next call is therefore
    // "two", which gets a use count of 1.
    board = bridge.call("toggle_pin", {{"id", board[3]["id"]}})["ok"];
    board = bridge.call("copy_memo_to_clipboard", {{"id", board[2]["id"]}})["ok"];
    ASSERT_EQ(titles_of(board), (std::vector<std::string>{"four", "one", "two", "three"}));
    const std::string file_before = slurp(store_path());

    // The pinned "four" and the used "two" are taken on purpose: restoring them has to bring back
    // the pin, the count and places that are not at the end of the list.
    const json gone = {board[0], board[2]};
    const json deleted = bridge.call("delete_memos", {{"ids", {board[0]["id"], board[2]["id"]}}});
    ASSERT_EQ(titles_of(deleted["ok"]), (std::vector<std::string>{"one", "three"}));
    const json restored = bridge.call("restore_memos", {{"memos", gone}});
    ASSERT_TRUE(restored.contains("ok")) << restored.dump();
    EXPECT_EQ(restored["ok"], board);
    // Byte for byte the same file, so restoring must not touch the time stamps, the counts or the
    // numbering of any memo.
    EXPECT_EQ(slurp(store_path()), file_before);

    // "one" was never deleted. Adding it again would put the same id on the board twice, so the
    // call is refused and the file stays as it is.
    const json again = bridge.call("restore_memos", {{"memos", {board[1]}}});
    EXPECT_EQ(again["error"], "이미 보드에 있는 메모는 되돌릴 수 없습니다.");
    EXPECT_EQ(slurp(store_path()), file_before);
}

TEST_F(BridgeStore, AFailedFolderSyncAfterTheRenameIsReportedAndTheStateHoldsTheFile)
{
    // With the preloaded library, fsync fails for folders only. Writing and syncing the file
    // itself succeed, and the save gets as far as the rename before it meets the error.
    LiveBridge bridge(m_home, RLIM_INFINITY, NORVANE_FAIL_DIR_FSYNC);
    const std::string failed = std::string(k_file_prefix) + "Input/output error (os error 5)";
    // In this one case an error does not mean that nothing changed: the reply reports the failed
    // sync although the new file is already in place.
    EXPECT_EQ(bridge.call("save_memo", save_args("first")), (json{{"id", 1}, {"error", failed}}));
    // The rename happened: the file holds the memo, and so does the state.
    EXPECT_EQ(titles_of(json::parse(slurp(store_path()))), std::vector<std::string>{"first"});
    // The second save has to build on the first. Had the state gone back to the list from before
    // the error, "first" would be missing from the file afterwards.
    EXPECT_EQ(bridge.call("save_memo", save_args("second")), (json{{"id", 2}, {"error", failed}}));
    EXPECT_EQ(titles_of(json::parse(slurp(store_path()))), (std::vector<std::string>{"first", "second"}));
    const json loaded = bridge.call("load_memos");
    EXPECT_EQ(titles_of(loaded["ok"]), (std::vector<std::string>{"first", "second"}));
}

TEST_F(BridgeStore, TheDaysFirstChangeLeavesABackupOfTheFileAsItWas)
{
    LiveBridge bridge(m_home);
    ASSERT_TRUE(bridge.call("save_memo", save_args("one")).contains("ok"));
    EXPECT_FALSE(fs::exists(folder() / "backups")) << "no file to back up before the first save";
    // The file as the first save left it. The second save is the first change that finds a file,
    // so this is the text the backup must hold.
    const std::string first = slurp(store_path());
    ASSERT_TRUE(bridge.call("save_memo", save_args("two")).contains("ok"));
    // The third save must neither add another backup nor replace the day's first one with a newer
    // text.
    ASSERT_TRUE(bridge.call("save_memo", save_args("three")).contains("ok"));

    // The backup's name carries the local calendar date, not UTC, so the expected name is built
    // from local time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char today[16] = {};
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder() / "backups")) names.push_back(entry.path().filename());
    // Comparing the full list shows that there is one backup and no temporary file left beside it.
    ASSERT_EQ(names, std::vector<std::string>{"memos-" + std::string(today) + ".json"});
    EXPECT_EQ(slurp(folder() / "backups" / names.front()), first);
}

// A memo record in the store file's form.
json memo_record(const std::string& id, const std::string& title, bool pinned, int sort_order,
                 const std::string& updated_at = "2026-01-01T00:00:00Z", int use_count = 0,
                 const std::string& content = "")
{
    // An empty `content` becomes the title plus " content", so records with the same title have
    // the same text by default, and a test sets `content` only where the texts have to differ.
    return {{"id", id},
            {"title", title},
            {"content", content.empty() ? title + " content" : content},
            {"color", "sky"},
            {"completed", true},
            {"use_count", use_count},
            {"pinned", pinned},
            {"sort_order", sort_order},
            {"created_at", "2025-12-01T00:00:00Z"},
            {"updated_at", updated_at}};
}

// A missing folder gives an empty list, the same as an empty one. The names are sorted because a
// directory iterator promises no order.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BridgeStore, OnlyTheCopiesSyncToolsLeaveAreListed)
{
    spill(store_path(), json::array({memo_record("a", "A", false, 0)}).dump(2));
    const std::string copy = json::array({memo_record("a", "A", false, 0)}).dump(2);
    // The first four names are the ones expected in the list. The others come close to the pattern
    // but must stay out: a dated name like a backup's, the bridge's lock and temporary files,
    // unrelated files and whatever lies inside backups/.
    for (const char* name : {"memos-DESKTOP-7Q2.json", "memos (1).json", "memos (PC's conflicted copy 2026-12-16).json",
                             "memos.sync-conflict-20261216-101010-ABCDEFG.json", "memos-2026-12-01.json",
                             ".memos.json.lock", ".memos.json.abcdefABCDEF.tmp", "notes.json", "memos.json.bak",
                             "backups/memos-2026-12-15.json", "backups/memos-OTHER.json"}) {
        spill(folder() / name, copy);
    }
    // A folder whose name fits the pattern; only files can be copies.
    fs::create_directories(folder() / "memos-folder.json");

    LiveBridge bridge(m_home);
    const json listed = bridge.call("list_conflict_copies");
    ASSERT_TRUE(listed.contains("ok")) << listed.dump();
    std::vector<std::string> files;
    for (const json& entry : listed["ok"]) files.push_back(entry["file"]);
    // The expected order is that of the bytes: a space sorts before "-", and "-" before ".".
    EXPECT_EQ(files, (std::vector<std::string>{"memos (1).json", "memos (PC's conflicted copy 2026-12-16).json",
                                               "memos-DESKTOP-7Q2.json",
                                               "memos.sync-conflict-20261216-101010-ABCDEFG.json"}));
    // This copy holds the same memo as the board, so both counts are 0. It is listed all the same,
    // so that it can be cleared away.
    EXPECT_EQ(listed["ok"][0], (json{{"file", "memos (1).json"}, {"only_in_copy", 0}, {"different", 0}}));
}

TEST_F(BridgeStore, ConflictCopiesAreMergedAndSetAsideInBackups)
{
    const std::string early = "2026-01-01T00:00:00Z";
    const std::string later = "2026-02-01T00:00:00Z";
    // An empty want_error means that the merge succeeds. want_pinned and want_counts are checked
    // only where they are given, so a case names just what it is about.
    struct Case {
        const char* name;
        json board;
        std::string copy;  // the copy's text
        json want_listed;  // the copy's entry in list_conflict_copies
        std::string want_error;  // of the merge; empty: it succeeds
        std::vector<std::string> want_titles;  // the store file after the merge
        std::vector<bool> want_pinned = {};
        std::map<std::string, int> want_counts = {};  // by title
    };
    const json a = memo_record("a", "A", false, 0, early);
    const json b = memo_record("b", "B", false, 1, early);
    // A memo found only in the copy takes its place among its neighbours: X goes between A and B.
    // Where the texts differ, the newer one stays and the older follows it as an extra memo with
    // the conflict suffix. Where only the use counts differ, 7 against 5, there is no extra memo
    // and 7 stays, even though the copy is newer.
    const std::vector<Case> cases = {
        {"only there",
         json::array({a, b}),
         json::array({a, memo_record("x", "X", false, 1, early), memo_record("b", "B", false, 2, early)}).dump(2),
         {{"only_in_copy", 1}, {"different", 0}},
         "",
         {"A", "X", "B"}},
        {"both and equal, in another order",
         json::array({a, b}),
         json::array({memo_record("b", "B", false, 0, early), memo_record("a", "A", false, 1, early)}).dump(2),
         {{"only_in_copy", 0}, {"different", 0}},
         "",
         {"A", "B"}},
        {"both, different texts, the copy's newer",
         json::array({a, b}),
         json::array({memo_record("a", "A2", false, 0, later, 0, "changed there"), b}).dump(2),
         {{"only_in_copy", 0}, {"different", 1}},
         "",
         {"A2", "A (충돌 사본)", "B"}},
        {"both, different texts, the board's newer",
         json::array({memo_record("a", "A", false, 0, later), b}),
         json::array({memo_record("a", "A old", false, 0, early), b}).dump(2),
         {{"only_in_copy", 0}, {"different", 1}},
         "",
         {"A", "A old (충돌 사본)", "B"}},
        {"both, different counts",
         json::array({memo_record("a", "A", false, 0, early, 7), b}),
         json::array({memo_record("a", "A", false, 0, later, 5), b}).dump(2),
         {{"only_in_copy", 0}, {"different", 1}},
         "",
         {"A", "B"},
         {},
         {{"A", 7}}},
        {"pinned and unpinned",
         json::array({memo_record("p", "P", true, 0, early), a}),
         json::array({memo_record("p", "P", true, 0, early), memo_record("q", "Q", true, 1, early),
                      memo_record("x", "X", false, 0, early), memo_record("a", "A", false, 1, early)})
             .dump(2),
         {{"only_in_copy", 2}, {"different", 0}},
         "",
         {"P", "Q", "X", "A"},
         {true, true, false, false}},
        {"a broken copy", json::array({a, b}), "[{\"id\": ", {}, "메모 데이터 직렬화 중 오류가 발생했습니다: ", {"A", "B"}},
    };
    const std::string copy_name = "memos-LAPTOP.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the backups of the previous case too; the exact number of files in there is
        // checked below.
        fs::remove_all(folder());
        const std::string board_text = c.board.dump(2);
        spill(store_path(), board_text);
        spill(folder() / copy_name, c.copy);

        LiveBridge bridge(m_home);
        const json listed = bridge.call("list_conflict_copies");
        ASSERT_TRUE(listed.contains("ok")) << listed.dump();
        ASSERT_EQ(listed["ok"].size(), 1u) << listed.dump();
        const json& entry = listed["ok"][0];
        EXPECT_EQ(entry["file"], copy_name);
        // A copy that cannot be read is still listed, with an "error" in its entry instead of the
        // two counts, and the list call as a whole succeeds.
        if (c.want_error.empty()) {
            EXPECT_EQ(entry["only_in_copy"], c.want_listed["only_in_copy"]);
            EXPECT_EQ(entry["different"], c.want_listed["different"]);
        } else {
            ASSERT_TRUE(entry.contains("error")) << entry.dump();
            EXPECT_TRUE(entry["error"].get<std::string>().starts_with(c.want_error)) << entry.dump();
        }

        const json merged = bridge.call("merge_conflict_copy", {{"file", copy_name}});
        if (!c.want_error.empty()) {
            ASSERT_TRUE(merged.contains("error")) << merged.dump();
            EXPECT_TRUE(merged["error"].get<std::string>().starts_with(c.want_error)) << merged.dump();
            EXPECT_EQ(slurp(store_path()), board_text);
            EXPECT_EQ(slurp(folder() / copy_name), c.copy);
            // A failed merge must not even leave the day's backup: the copy has to be read before
            // anything is written.
            EXPECT_EQ(names_in(folder() / "backups"), std::vector<std::string>{});
            continue;
        }
        ASSERT_TRUE(merged.contains("ok")) << merged.dump();
        const json file = json::parse(slurp(store_path()));
        EXPECT_EQ(titles_of(file), c.want_titles);
        EXPECT_EQ(merged["ok"], file) << "the reply is what the file holds";
        // Collects the ids to find duplicates: a set smaller than the list means that two memos
        // share one.
        std::set<std::string> ids;
        for (std::size_t i = 0; i < file.size(); ++i) {
            ids.insert(file[i]["id"].get<std::string>());
            if (!c.want_pinned.empty()) {
                EXPECT_EQ(file[i]["pinned"], c.want_pinned[i]) << i;
            }
            const std::string title = file[i]["title"];
            if (auto count = c.want_counts.find(title); count != c.want_counts.end()) {
                EXPECT_EQ(file[i]["use_count"], count->second) << title;
            }
            // The extra memo is the older text under a new id, with its use count starting at 0.
            // In the "A old" case that text comes from the copy; otherwise it is the board's
            // former "A content".
            if (title.ends_with(" (충돌 사본)")) {
                EXPECT_EQ(file[i]["use_count"], 0);
                EXPECT_NE(file[i]["id"], "a");
                EXPECT_EQ(file[i]["content"], title.starts_with("A old") ? "A old content" : "A content");
            }
        }
        EXPECT_EQ(ids.size(), file.size()) << "every id once";
        // The copy is kept, whole, in backups/ and nowhere beside the store,
        // next to the day's backup that the merge, as every first change, made.
        EXPECT_FALSE(fs::exists(folder() / copy_name));
        const std::vector<std::string> kept = names_in(folder() / "backups");
        ASSERT_EQ(kept.size(), 2u);
        // Digits sort before capital letters, so the dated backup comes before memos-LAPTOP.json
        // in the sorted names.
        EXPECT_TRUE(kept[0].starts_with("memos-20")) << kept[0];
        EXPECT_EQ(slurp(folder() / "backups" / kept[0]), board_text);
        EXPECT_EQ(kept[1], copy_name);
        EXPECT_EQ(slurp(folder() / "backups" / copy_name), c.copy);
        // Once set aside, the copy must not be offered again, or the user could merge it a second
        // time.
        EXPECT_EQ(bridge.call("list_conflict_copies")["ok"], json::array());
    }
}

TEST_F(BridgeStore, AMergeNamesOnlyAListedCopy)
{
    const std::string board_text = json::array({memo_record("a", "A", false, 0)}).dump(2);
    spill(store_path(), board_text);
    const std::string outside = json::array({memo_record("z", "Z", false, 0)}).dump(2);
    // Existing files that a path could reach, each with valid memos inside. If one were accepted,
    // "Z" would appear on the board, so the refusals below do not merely come from files that are
    // absent or broken.
    spill(m_home / "Documents" / "memos-elsewhere.json", outside);
    spill(folder() / "backups" / "memos-OLD.json", outside);
    spill(folder() / "notes.json", outside);

    LiveBridge bridge(m_home);
    // The names cover steps upward, a subfolder, an absolute path, both kinds of slash, the store
    // itself, an unrelated file, a missing copy and an empty name. All are expected to get the
    // same error, which ends with the name as it was sent.
    for (const std::string name : {"../memos-elsewhere.json", "backups/memos-OLD.json", "memos.json", "notes.json",
                                   "memos-MISSING.json", "..", "", "/etc/memos-x.json", "memos-x.json/..",
                                   "..\\memos-elsewhere.json"}) {
        SCOPED_TRACE(name);
        const json merged = bridge.call("merge_conflict_copy", {{"file", name}});
        ASSERT_TRUE(merged.contains("error")) << merged.dump();
        EXPECT_EQ(merged["error"], "메모 폴더에 있는 충돌 사본이 아니어서 합칠 수 없습니다: " + name);
    }
    EXPECT_EQ(slurp(store_path()), board_text);
    EXPECT_EQ(slurp(m_home / "Documents" / "memos-elsewhere.json"), outside);
    EXPECT_EQ(slurp(folder() / "backups" / "memos-OLD.json"), outside);
    // Refused merges change nothing, so they must not trigger the day's backup either.
    EXPECT_EQ(names_in(folder() / "backups"), std::vector<std::string>{"memos-OLD.json"});
    // Without the "file" key the call still has to be answered with an error; no particular text
    // is required.
    const json missing_key = bridge.call("merge_conflict_copy", json::object());
    EXPECT_TRUE(missing_key.contains("error")) << missing_key.dump();
}

}  // namespace
