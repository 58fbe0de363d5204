/*
 * Runs loading, writing and changing of the store against real files in a temporary folder and
 * compares the results with the bytes on disk. A load takes the store file and turns to the older
 * file only when the first is absent. A change starts from what the store file now holds, orders
 * the result, writes it and then publishes it in a MemoState, so the failure tests check that file
 * and state both stay as they were. Further tests cover outside edits between commands, leftover
 * temporary files, and the daily backup made before a write.
 */
#include "store/store_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/memo_json.h"
#include "store/memo_state.h"
#include "os_errors.h"
#include "test_files.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Expected errors are one of these prefixes followed by the cause: the first for reading and
// writing files, the second for text that does not parse. The third stands alone.
constexpr const char* k_file_prefix = "파일 작업 중 오류가 발생했습니다: ";
constexpr const char* k_serialization_prefix = "메모 데이터 직렬화 중 오류가 발생했습니다: ";
constexpr const char* k_no_documents = "문서 폴더 경로를 찾을 수 없습니다.";

// Documents and roaming folders inside one temporary folder; nothing is created up front.
class StoreTest : public testing::Test {
protected:
    fs::path documents() const { return m_root.path() / "Documents"; }
    fs::path roaming() const { return m_root.path() / "Roaming"; }
    fs::path store_file() const { return documents() / "Norvane" / "memos.json"; }
    fs::path legacy_file() const { return roaming() / "com.tesselink.norvane" / "memos.json"; }
    // The day is read from m_today whenever the function is called, so a test can move to another
    // day by assigning the member.
    StoreLocation location() const { return StoreLocation{m_folders, k_app_identifier, [this] { return m_today; }}; }
    fs::path backups() const { return documents() / "Norvane" / "backups"; }

    std::vector<fs::path> files_under_root() const
    {
        // The walk lists folders as well as files, so an empty result also shows that no folder
        // was created.
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(m_root.path())) found.push_back(entry.path());
        return found;
    }

    // Commits `memos` as the whole list through a change.
    Result<MemoList> commit(MemoState& state, MemoList memos)
    {
        // The change ignores the list it is handed and puts `memos` in its place. The file is
        // still examined first, so a store file that does not parse fails a commit as well.
        return change_memos(location(), state, [&memos](MemoList& list) {
            list = memos;
            return Result<void>{};
        });
    }

    // Must stay declared before m_folders, whose initialiser calls documents() and roaming() and
    // so needs the temporary folder to exist already.
    TempDir m_root;
    platform::FixedFolders m_folders{documents(), roaming()};
    std::string m_today = "2026-03-01";
};

// Two memos in the older store's text: one with a blank title and an unknown
// colour, stored out of canonical order with a stray sort order.
const std::string k_legacy_text = R"([
  {"id": "first", "title": "  ", "content": "\n  buy milk  \nand bread", "color": "purple",
   "completed": true, "use_count": 4, "pinned": false, "sort_order": 7,
   "created_at": "2023-01-01T00:00:00Z", "updated_at": "2023-01-02T00:00:00Z"},
  {"id": "second", "title": "pinned one", "content": "x", "color": "rose",
   "completed": true, "use_count": 0, "pinned": true, "sort_order": 3,
   "created_at": "2023-01-01T00:00:00+09:00", "updated_at": "2023-01-01T00:00:00Z"}
])";

// Both times are the same in every sample, so samples with equal sort order and pinning keep the
// order in which a test lists them.
Memo sample(std::string id, std::string title)
{
    Memo m;
    m.id = std::move(id);
    m.title = std::move(title);
    m.content = "content of " + m.id;
    m.created_at = Timestamp{1'700'000'000, 0};
    m.updated_at = Timestamp{1'700'000'000, 0};
    return m;
}

TEST_F(StoreTest, PathsFollowTheFolders)
{
    EXPECT_EQ(store_file_path(location()).value(), store_file());
    EXPECT_EQ(legacy_store_file_path(location()).value(), legacy_file());

    platform::FixedFolders none(std::nullopt, std::nullopt);
    // A missing roaming folder is reported with the same text as a missing documents folder, hence
    // one expected message for both paths.
    EXPECT_EQ(store_file_path(StoreLocation{none}).error(), k_no_documents);
    EXPECT_EQ(legacy_store_file_path(StoreLocation{none}).error(), k_no_documents);
}

TEST_F(StoreTest, NeitherFileLoadsEmptyAndCreatesNothing)
{
    auto loaded = load_store(location());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(loaded->empty());
    EXPECT_TRUE(files_under_root().empty());
}

TEST_F(StoreTest, OnlyTheOlderFileIsCarriedOverOnce)
{
    write_file(legacy_file(), k_legacy_text);
    auto loaded = load_store(location());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_EQ(loaded->size(), 2u);
    // The pinned memo moves to the front although it came second in the file, and each group is
    // renumbered from 0, which turns 3 and 7 into 0 and 0.
    EXPECT_EQ((*loaded)[0].id, "second");
    EXPECT_EQ((*loaded)[0].sort_order, 0);
    // Midnight at +09:00 is 15:00 UTC on the day before; times are given back in UTC.
    EXPECT_EQ((*loaded)[0].created_at.to_rfc3339(), "2022-12-31T15:00:00Z");
    EXPECT_EQ((*loaded)[1].id, "first");
    // The blank title is replaced by the first non-blank line of the content, trimmed, and the
    // unknown colour by "amber".
    EXPECT_EQ((*loaded)[1].title, "buy milk");
    EXPECT_EQ((*loaded)[1].color, "amber");
    EXPECT_EQ((*loaded)[1].sort_order, 0);

    // The carried-over file holds the normalised list, not a copy of the older text, while the
    // older file keeps its bytes.
    EXPECT_EQ(read_file(store_file()), to_file_text(*loaded));
    EXPECT_EQ(read_file(legacy_file()), k_legacy_text);

    // The store file now exists, so the older file no longer matters.
    write_file(legacy_file(), "not json");
    auto again = load_store(location());
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *loaded);
}

TEST_F(StoreTest, WhenBothExistOnlyTheStoreFileIsRead)
{
    const MemoList stored = {sample("kept", "kept title")};
    write_file(store_file(), to_file_text(stored));
    // The older file is malformed on purpose: a load that so much as parsed it would fail.
    write_file(legacy_file(), "[ malformed");
    auto loaded = load_store(location());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, stored);
    EXPECT_EQ(read_file(legacy_file()), "[ malformed");
}

// Existence decides, not content: a user who deleted every memo must not get the old ones back at
// the next start.
TEST_F(StoreTest, AnEmptyStoreFileListIsNotRefilledFromTheOlderFile)
{
    write_file(store_file(), "[]");
    write_file(legacy_file(), k_legacy_text);
    auto loaded = load_store(location());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(loaded->empty());
    EXPECT_EQ(read_file(store_file()), "[]");
}

TEST_F(StoreTest, FailedLoadsWriteNothing)
{
    struct Case {
        const char* name;
        std::string store;   // "<none>": no store file
        std::string legacy;  // "<none>": no older file
        std::string want;
    };
    // Columns count from 1: in "[{]" the offending bracket is the third character, and the missing
    // content is noticed at the object's closing brace, character 114. Bytes that are not UTF-8
    // count as a file error, not a parse error. Several cases put a good older file beside the bad
    // store file to show that it is not used instead.
    const std::vector<Case> cases = {
        {"malformed store file, good older file", "[{]", k_legacy_text,
         std::string(k_serialization_prefix) + "key must be a string at line 1 column 3"},
        {"empty store file", "", k_legacy_text,
         std::string(k_serialization_prefix) + "EOF while parsing a value at line 1 column 0"},
        {"store file without content", R"([{"id":"a","completed":true,"use_count":0,)"
                                       R"("created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])",
         "<none>", std::string(k_serialization_prefix) + "missing field `content` at line 1 column 114"},
        {"store file not UTF-8", "[\"\xff\"]", k_legacy_text,
         std::string(k_file_prefix) + "stream did not contain valid UTF-8"},
        {"malformed older file", "<none>", "[1]",
         std::string(k_serialization_prefix) + "invalid type: integer `1`, expected struct Memo at line 1 column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a root of its own, so files from one case cannot decide which file the
        // next one loads.
        TempDir root;
        platform::FixedFolders folders(root.path() / "Documents", root.path() / "Roaming");
        const fs::path store = root.path() / "Documents" / "Norvane" / "memos.json";
        const fs::path legacy = root.path() / "Roaming" / "com.tesselink.norvane" / "memos.json";
        if (c.store != "<none>") write_file(store, c.store);
        if (c.legacy != "<none>") write_file(legacy, c.legacy);

        auto loaded = load_store(StoreLocation{folders});
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error(), c.want);
        if (c.store != "<none>") {
            EXPECT_EQ(read_file(store), c.store);
        } else {
            // The folder itself must be absent too: a failed carry-over stops before it creates
            // anything.
            EXPECT_FALSE(fs::exists(store.parent_path()));
        }
        if (c.legacy != "<none>") {
            EXPECT_EQ(read_file(legacy), c.legacy);
        }
    }
}

// Something that exists under the store's name but cannot be read is an error, not a missing file;
// otherwise the older list would silently take its place.
TEST_F(StoreTest, AFolderNamedMemosJsonIsAnUnreadableStoreFile)
{
    fs::create_directories(store_file());
    write_file(legacy_file(), k_legacy_text);
    auto loaded = load_store(location());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::folder_as_file));
}

TEST_F(StoreTest, ReadingReportsTheSystemsText)
{
    EXPECT_EQ(read_store_file(store_file()).error(), std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::missing_file));
    write_file(documents() / "plain", "x");
    // Here a regular file stands where the path needs a folder, and the system words that
    // differently from a missing file.
    EXPECT_EQ(read_store_file(documents() / "plain" / "memos.json").error(),
              std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::file_as_folder));
}

TEST_F(StoreTest, ReadingNormalisesButLeavesTheFileAsItWas)
{
    const std::string text = R"([{"id":"a","title":"\u3000 ","content":"  first line\nsecond","color":"Gold",)"
                             R"("completed":true,"use_count":1,"sort_order":4,"created_at":"2024-01-01T00:00:00Z",)"
                             R"("updated_at":"2024-01-01T00:00:00Z"},)"
                             R"({"id":"b","title":" keep ","content":"c","color":"ink","completed":false,)"
                             R"("use_count":2,"sort_order":-1,"created_at":"2024-01-01T00:00:00Z",)"
                             R"("updated_at":"2024-01-01T00:00:00Z"}])";
    write_file(store_file(), text);
    auto read = read_store_file(store_file());
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_EQ(read->size(), 2u);
    // Sort orders 4 and -1 put "b" first, and the two become 1 and 0. A title that is not blank
    // keeps its outer spaces.
    EXPECT_EQ((*read)[0].id, "b");
    EXPECT_EQ((*read)[0].title, " keep ");
    EXPECT_EQ((*read)[0].color, "ink");
    EXPECT_EQ((*read)[0].sort_order, 0);
    EXPECT_EQ((*read)[1].title, "first line");
    EXPECT_EQ((*read)[1].color, "amber");
    EXPECT_EQ((*read)[1].sort_order, 1);
    // Normalising happens in memory; a plain read must not rewrite the file.
    EXPECT_EQ(read_file(store_file()), text);
}

// A read of the bytes the store last wrote or read may reuse the list they
// held; every read must still give what the file's text reads as.
TEST_F(StoreTest, ReadingAfterAWriteGivesWhatTheFileHolds)
{
    struct Case {
        const char* name;
        std::string title;
        std::string content;
        std::string color;
        std::string want_title;
        std::string want_content;
        std::string want_color;
    };
    // In the last three cases the list handed to the writer differs from what its text reads as,
    // so giving back the written list unexamined would fail. The stray byte is written as U+FFFD,
    // the three bytes EF BF BD.
    const std::vector<Case> cases = {
        {"plain memo", "t", "c", "ink", "t", "c", "ink"},
        {"blank title", " \t", "\n first line ", "ink", "first line", "\n first line ", "ink"},
        {"colour not one of the ten", "t", "c", "Purple", "t", "c", "amber"},
        {"stray byte in the content", "t", "c\xff", "ink", "t", "c\xEF\xBF\xBD", "ink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memo memo = sample("a", c.title);
        memo.content = c.content;
        memo.color = c.color;
        ASSERT_TRUE(write_store_file(location(), MemoList{memo}).has_value());
        // The first read follows a write and the second follows a read, so both ways of holding on
        // to a list are tried.
        for (int again = 0; again < 2; ++again) {
            auto read = read_store_file(store_file());
            ASSERT_TRUE(read.has_value()) << read.error();
            ASSERT_EQ(read->size(), 1u);
            const Memo& got = std::as_const(*read)[0];
            EXPECT_EQ(got.title, c.want_title);
            EXPECT_EQ(got.content, c.want_content);
            EXPECT_EQ(got.color, c.want_color);
        }
    }
}

TEST_F(StoreTest, AnOutsideEditOfTheSameLengthIsRead)
{
    ASSERT_TRUE(write_store_file(location(), MemoList{sample("a", "first")}).has_value());
    // This read gives the store a chance to hold the list before the file changes behind it.
    ASSERT_EQ(read_store_file(store_file()).value()[0].title, "first");
    std::string text = read_file(store_file());
    // Five letters replace five, so the size of the file cannot give the edit away.
    text.replace(text.find("first"), 5, "FIRST");
    write_file(store_file(), text);
    EXPECT_EQ(read_store_file(store_file()).value()[0].title, "FIRST");
    // Text that no longer parses must fail, not fall back on the list read earlier.
    write_file(store_file(), "[");
    EXPECT_FALSE(read_store_file(store_file()).has_value());
}

TEST_F(StoreTest, WriteCreatesTheFoldersAndLeavesNoTemporaryFile)
{
    const MemoList memos = {sample("a", "A"), sample("b", "B")};
    ASSERT_TRUE(write_store_file(location(), memos).has_value());
    EXPECT_EQ(read_file(store_file()), to_file_text(memos));
    ASSERT_TRUE(write_store_file(location(), {}).has_value());
    // An empty list is written as "[]" and the file stays; removing it would let the older file be
    // carried over again.
    EXPECT_EQ(read_file(store_file()), "[]");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store_file().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // The writers' lock file stays; it is empty and never replaced.
    EXPECT_EQ(names, (std::vector<std::string>{".memos.json.lock", "memos.json"}));
}

TEST_F(StoreTest, LeftoverTemporaryFilesAreSweptAndNothingElse)
{
    const fs::path folder = store_file().parent_path();
    // A leftover is ".memos.json.", twelve letters or digits, and ".tmp". Each kept name breaks
    // one part of that: too short, no leading dot, another ending, another file's name, or a
    // hyphen among the twelve.
    const std::vector<std::string> leftovers = {".memos.json.aB3dE5gH7jK9.tmp", ".memos.json.000000000000.tmp"};
    const std::vector<std::string> kept = {".memos.json.short.tmp", "memos.json.aB3dE5gH7jK9.tmp",
                                           ".memos.json.aB3dE5gH7jK9.bak", ".other.json.aB3dE5gH7jK9.tmp",
                                           ".memos.json.aB3dE5gH7j-9.tmp"};
    for (const auto& name : leftovers) write_file(folder / name, "[");
    for (const auto& name : kept) write_file(folder / name, "keep");
    ASSERT_TRUE(write_store_file(location(), {sample("a", "A")}).has_value());
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(read_file(folder / name), "keep") << name;
}

TEST_F(StoreTest, WithoutDocumentsFolderLoadAndWriteFail)
{
    // The older file's folder is known here, yet the load still fails, since the store file's
    // place has to be settled first.
    platform::FixedFolders no_documents(std::nullopt, roaming());
    EXPECT_EQ(load_store(StoreLocation{no_documents}).error(), k_no_documents);
    EXPECT_EQ(write_store_file(StoreLocation{no_documents}, {}).error(), k_no_documents);

    // The roaming folder matters only while the store file is missing.
    platform::FixedFolders no_roaming(documents(), std::nullopt);
    // With no store file the load has to look for the older one and cannot. Once "[]" is written,
    // the same folders load without an error.
    EXPECT_EQ(load_store(StoreLocation{no_roaming}).error(), k_no_documents);
    write_file(store_file(), "[]");
    EXPECT_TRUE(load_store(StoreLocation{no_roaming}).has_value());
}

TEST_F(StoreTest, AFileWhereTheStoreFolderMustBeFailsTheCommitAndChangesNothing)
{
    MemoState state;
    const MemoList before = commit(state, {sample("a", "A")}).value();

    // Another program replaces the Norvane folder by a regular file.
    fs::remove_all(documents() / "Norvane");
    write_file(documents() / "Norvane", "not a folder");

    auto committed = commit(state, {sample("a", "A"), sample("b", "B")});
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error(), std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::file_blocks_folder));
    EXPECT_EQ(read_file(documents() / "Norvane"), "not a folder");
    // The list is published only after a successful write, so a failed commit leaves the state at
    // the earlier list.
    EXPECT_EQ(copy_state(state), before);
}

// A blocked folder is not the same as no store file: treating it as such would show an empty board
// or carry over the older list while the user's memos are out of reach.
TEST_F(StoreTest, AFileWhereTheStoreFolderMustBeFailsTheLoadInsteadOfAnEmptyBoard)
{
    write_file(documents() / "Norvane", "not a folder");
    write_file(legacy_file(), k_legacy_text);
    auto loaded = load_store(location());
    ASSERT_FALSE(loaded.has_value()) << "loaded " << loaded->size() << " memos";
    EXPECT_EQ(loaded.error(), std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::file_blocks_folder));
    EXPECT_EQ(read_file(documents() / "Norvane"), "not a folder");
    EXPECT_EQ(read_file(legacy_file()), k_legacy_text);
}

// Fails the write of the data itself, with the old store file in place: the
// file size limit makes write(2) fail with EFBIG even for root. Windows has no
// such limit; its replace is tested for failures of its own in the platform suite.
TEST_F(StoreTest, AFailedDataWriteKeepsTheOldFileByteForByte)
{
    MemoState state;
    const MemoList before = commit(state, {sample("a", "A")}).value();
    const std::string old_text = read_file(store_file());

    MemoList bigger = before;
    // A title of 4096 bytes makes the new text larger than the limit of 1024 set below, while the
    // file from the first commit stays under it.
    bigger.push_back(sample("b", std::string(4096, 'x')));

    // Starts as a failure because the real result is assigned inside the block, and the checks
    // come after it.
    Result<MemoList> committed = fail("not committed");
    {
        // The limit covers just this block, so the reads and checks below run without it.
        test::FileSizeLimit limit(1024);
        if (!limit.active()) GTEST_SKIP() << "this platform has no file size limit";
        committed = commit(state, bigger);
    }

    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error(), std::string(k_file_prefix) + test::os_failure_text(test::OsFailure::file_too_large));
    EXPECT_EQ(read_file(store_file()), old_text);
    EXPECT_EQ(copy_state(state), before);
    // The walk is recursive, so a temporary file left in the backup folder would be found as well.
    for (const auto& entry : fs::recursive_directory_iterator(store_file().parent_path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(StoreTest, AChangeAppliesToWhatAnotherWriterLeftInTheFile)
{
    MemoState state;
    ASSERT_TRUE(commit(state, {sample("a", "A")}).has_value());

    // Another writer adds a memo behind our back.
    MemoList theirs = {sample("a", "A"), sample("b", "B")};
    // Ordered first, so that the other writer's file is already in canonical form and reading it
    // changes nothing.
    order_memos(theirs);
    write_file(store_file(), to_file_text(theirs));

    auto changed = change_memos(location(), state, [](MemoList& memos) {
        memos.push_back(sample("c", "C"));
        return Result<void>{};
    });
    ASSERT_TRUE(changed.has_value()) << changed.error();
    // Three memos show that the change was applied to a and b from the file; working on the held
    // list would give two and lose b.
    EXPECT_EQ(changed->size(), 3u);
    EXPECT_EQ(read_file(store_file()), to_file_text(*changed));
    EXPECT_EQ(copy_state(state), *changed);
}

TEST_F(StoreTest, AnOutsideEditThatDoesNotReadFailsTheChangeAndWritesNothing)
{
    MemoState state;
    const MemoList before = commit(state, {sample("a", "A")}).value();
    // The text breaks off after eight characters, which is the column the error names.
    write_file(store_file(), "[{\"id\": ");

    bool ran = false;
    auto changed = change_memos(location(), state, [&ran](MemoList&) {
        ran = true;
        return Result<void>{};
    });
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error(), std::string(k_serialization_prefix) + "EOF while parsing a value at line 1 column 8");
    // The file is read before the change runs, so a change never works on a list that is about to
    // be refused.
    EXPECT_FALSE(ran);
    EXPECT_EQ(read_file(store_file()), "[{\"id\": ");
    EXPECT_EQ(copy_state(state), before);
}

TEST_F(StoreTest, TheSameBytesWithAnotherTimeCountAsAnOutsideChange)
{
    MemoState state;
    const MemoList ours = commit(state, {sample("a", "A")}).value();
    // Same text, rewritten: the list is read again (here, to the same list).
    const std::string text = read_file(store_file());
    // Removing the file first makes the rewrite a new file with the same text, not an overwrite of
    // the old one.
    fs::remove(store_file());
    write_file(store_file(), text);
    auto again = change_memos(location(), state, [](MemoList&) { return Result<void>{}; });
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, ours);
}

// The held list is taken without reading the file while the file's identity
// is unchanged; every way another program can put other bytes of the same
// length there moves the identity, and the next command sees their memos.
TEST_F(StoreTest, EveryOutsideRewriteOfTheSameLengthIsSeen)
{
    using Rewrite = void (*)(const fs::path& file, const std::string& text);
    struct Case {
        const char* name;
        Rewrite rewrite;
    };
    const std::vector<Case> cases = {
        {"rewritten in place", [](const fs::path& file, const std::string& text) { write_file(file, text); }},
        {"rewritten in place with the modification time set back",
         [](const fs::path& file, const std::string& text) {
             // With the modification time put back and the length unchanged, neither of those two
             // can show the rewrite; it has to be noticed by something else.
             const auto modified = fs::last_write_time(file);
             write_file(file, text);
             fs::last_write_time(file, modified);
         }},
        {"another file renamed over it",
         [](const fs::path& file, const std::string& text) {
             const fs::path theirs = file.parent_path() / "theirs.json";
             write_file(theirs, text);
             // The rename puts a different file under the same name, with no write to the one the
             // store made.
             fs::rename(theirs, file);
         }},
        {"removed and written anew", [](const fs::path& file, const std::string& text) {
             fs::remove(file);
             write_file(file, text);
         }},
    };
    enum class Next { load, change };
    for (const Case& c : cases) {
        // Reloading and changing are both ways to take the held list, so every rewrite is tried
        // with each.
        for (const Next next : {Next::load, Next::change}) {
            SCOPED_TRACE(std::string(c.name) + (next == Next::load ? ", then a reload" : ", then a change"));
            // Clears the store and its backups, so each pairing begins with a fresh first commit.
            fs::remove_all(documents());
            MemoState state;
            ASSERT_TRUE(commit(state, {sample("a", "first")}).has_value());
            std::string text = read_file(store_file());
            text.replace(text.find("first"), 5, "FIRST");
            // The other program comes along at least one step of the file
            // system's clock after our write.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.rewrite(store_file(), text);

            auto seen = next == Next::load ? reload_memos(location(), state)
                                           : change_memos(location(), state, [](MemoList&) { return Result<void>{}; });
            ASSERT_TRUE(seen.has_value()) << seen.error();
            ASSERT_EQ(seen->size(), 1u);
            EXPECT_EQ((*seen)[0].title, "FIRST");
            // The outside edit must reach the state too, not just the returned list.
            EXPECT_EQ(copy_state(state), *seen);
        }
    }
}

TEST_F(StoreTest, AStoreFileThatWentAwayIsMadeAgainFromTheHeldList)
{
    MemoState state;
    const MemoList ours = commit(state, {sample("a", "A")}).value();
    // The Norvane folder stays, so this is the case of a missing file, not of a missing or blocked
    // folder.
    fs::remove(store_file());
    auto again = commit(state, {sample("a", "A"), sample("b", "B")});
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(read_file(store_file()), to_file_text(*again));
}

TEST_F(StoreTest, CommitOrdersWritesThenPublishes)
{
    MemoState state;
    Memo pinned = sample("p", "P");
    pinned.pinned = true;
    pinned.sort_order = 9;
    Memo five = sample("five", "5");
    five.sort_order = 5;
    Memo minus = sample("minus", "-3");
    minus.sort_order = -3;

    // Given as 5, -3 and pinned 9. The pinned memo comes first as 0, then -3 and 5 become 0 and 1
    // in their own group.
    auto committed = commit(state, {five, minus, pinned});
    ASSERT_TRUE(committed.has_value()) << committed.error();
    ASSERT_EQ(committed->size(), 3u);
    EXPECT_EQ((*committed)[0].id, "p");
    EXPECT_EQ((*committed)[1].id, "minus");
    EXPECT_EQ((*committed)[2].sort_order, 1);
    // File, returned list and state must agree, which also shows that ordering came before the
    // write.
    EXPECT_EQ(read_file(store_file()), to_file_text(*committed));
    EXPECT_EQ(copy_state(state), *committed);

    // Deleting the last memo publishes the empty list and writes "[]".
    ASSERT_TRUE(commit(state, {}).has_value());
    EXPECT_EQ(read_file(store_file()), "[]");
    EXPECT_TRUE(copy_state(state).empty());
}

TEST_F(StoreTest, PublishReplacesTheStateWithoutWriting)
{
    MemoState state;
    const MemoList list = {sample("a", "A")};
    EXPECT_EQ(publish_memos(state, list), list);
    EXPECT_EQ(copy_state(state), list);
    // Publishing touches memory only; not even the first store file is made.
    EXPECT_FALSE(fs::exists(store_file()));
}

TEST_F(StoreTest, TheDaysFirstWriteBacksUpTheFileAsItWas)
{
    MemoState state;
    ASSERT_TRUE(commit(state, {sample("a", "A")}).has_value());
    EXPECT_FALSE(fs::exists(backups())) << "nothing to back up before the first file";
    const std::string first = read_file(store_file());

    // The second commit is the first to find a file, so it makes the backup, and that holds the
    // list with just "a".
    ASSERT_TRUE(commit(state, {sample("a", "A"), sample("b", "B")}).has_value());
    EXPECT_EQ(read_file(backups() / "memos-2026-03-01.json"), first);
    const std::string second = read_file(store_file());
    ASSERT_TRUE(commit(state, {sample("c", "C")}).has_value());
    // The third commit falls on the same day and leaves the backup alone, so a mistake made later
    // in the day cannot overwrite the day's first version.
    EXPECT_EQ(read_file(backups() / "memos-2026-03-01.json"), first) << "one backup a day, of the day's first version";

    // The fixture's day function reads this member, so the next commit counts as the first of a
    // new day.
    m_today = "2026-03-02";
    const std::string third = read_file(store_file());
    ASSERT_TRUE(commit(state, {}).has_value());
    EXPECT_EQ(read_file(backups() / "memos-2026-03-02.json"), third);
    // Guards the test itself: if the two versions were equal, the new day's backup would prove
    // little.
    EXPECT_NE(second, third);
}

TEST_F(StoreTest, FourteenBackupsAreKeptAndNothingElseInTheirFolderIsTouched)
{
    MemoState state;
    ASSERT_TRUE(commit(state, {sample("a", "A")}).has_value());
    for (int day = 1; day <= 14; ++day) {
        // The day is padded to two digits, as backup names require; "memos-2026-2-1.json" below
        // lacks the padding and is not treated as a backup.
        const std::string name = "memos-2026-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".json";
        write_file(backups() / name, name);
    }
    const std::vector<std::string> others = {"notes.txt", "memos-old.json", "memos-2026-2-1.json"};
    for (const auto& name : others) write_file(backups() / name, "mine");

    // Today's backup joins the fourteen of February to make fifteen, so the oldest, of 1 February,
    // is removed.
    ASSERT_TRUE(commit(state, {sample("b", "B")}).has_value());
    EXPECT_FALSE(fs::exists(backups() / "memos-2026-02-01.json")) << "the 15th newest goes";
    EXPECT_EQ(read_file(backups() / "memos-2026-02-02.json"), "memos-2026-02-02.json");
    EXPECT_TRUE(fs::exists(backups() / "memos-2026-03-01.json"));
    for (const auto& name : others) EXPECT_EQ(read_file(backups() / name), "mine") << name;
    std::size_t dated = 0;
    for (const auto& entry : fs::directory_iterator(backups())) {
        // A dated name has 21 characters and the other names here have fewer, so length alone
        // picks out the backups: 2 to 14 February and 1 March make 14.
        dated += entry.path().filename().string().size() == std::string("memos-2026-02-02.json").size() ? 1 : 0;
    }
    EXPECT_EQ(dated, 14u);
}

// "memos-YYYY-MM-DD.json" for `count` days of `month` ("YYYY-MM-") from `first_day` on.
std::vector<std::string> backup_names(const std::string& month, int first_day, int count)
{
    // Days are simply counted up with no check for the end of the month, so callers must stay
    // within it.
    std::vector<std::string> names;
    for (int day = first_day; day < first_day + count; ++day) {
        names.push_back("memos-" + month + (day < 10 ? "0" : "") + std::to_string(day) + ".json");
    }
    return names;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    // Sorted because the test compares it with a sorted directory listing, and a folder yields its
    // entries in no fixed order.
    std::sort(all.begin(), all.end());
    return all;
}

TEST_F(StoreTest, TheBackupFolderKeepsTheNewestFourteenUpToTodayAndSaysWhenNoBackupWasMade)
{
    const std::string today = "memos-2026-03-01.json";
    const std::vector<std::string> past = backup_names("2026-02-", 14, 14);  // 14th to 27th
    // The same days without the 14th: with today's backup added, these thirteen make up the
    // fourteen that are kept.
    const std::vector<std::string> newest_past = backup_names("2026-02-", 15, 13);
    const std::vector<std::string> future = backup_names("2030-01-", 1, 14);  // a clock once two weeks ahead
    const std::vector<std::string> near_future = {"memos-2026-03-02.json", "memos-2026-12-31.json"};
    const std::string no_backup =
        "norvane: the daily backup of the memos was not made: " + today + " in the backup folder is not a file\n";
    struct Case {
        const char* name;
        std::vector<std::string> files;    // in the backup folder before the change, each holding its name
        std::vector<std::string> folders;  // the same, folders
        std::vector<std::string> kept;     // everything in the backup folder after it
        std::string line;                  // written on standard error
    };
    // Names dated after today neither count towards the fourteen nor get removed; otherwise
    // fourteen future files could push out today's backup. When a folder holds today's name no
    // backup is made, and nothing is removed either, so the fourteen past days stay.
    const std::vector<Case> cases = {
        {"empty folder", {}, {}, {today}, ""},
        {"14 past days", past, {}, joined({newest_past, {today}}), ""},
        {"14 future days", future, {}, joined({future, {today}}), ""},
        {"past and future days", joined({past, near_future, future}), {},
         joined({newest_past, {today}, near_future, future}), ""},
        {"today's name taken by a folder", past, {today}, joined({past, {today}}), no_backup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents());
        MemoState state;
        ASSERT_TRUE(commit(state, {sample("a", "A")}).has_value());
        // The text before the second commit is what today's backup must hold.
        const std::string before = read_file(store_file());
        fs::create_directories(backups());
        for (const auto& name : c.files) write_file(backups() / name, name);
        for (const auto& name : c.folders) fs::create_directories(backups() / name);

        // Capturing starts after the first commit, so only output of the commit under test is
        // compared.
        testing::internal::CaptureStderr();
        auto committed = commit(state, {sample("a", "A"), sample("b", "B")});
        const std::string written = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(committed.has_value()) << committed.error();
        EXPECT_EQ(read_file(store_file()), to_file_text(*committed)) << "the change goes through";
        EXPECT_EQ(written, c.line);

        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(backups())) kept.push_back(entry.path().filename().string());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
        for (const auto& name : kept) {
            // The folder that holds today's name has no text to compare.
            if (fs::is_directory(backups() / name)) continue;
            // Today's backup holds the old store text; each file put there beforehand still holds
            // its own name, so none was rewritten.
            EXPECT_EQ(read_file(backups() / name), name == today ? before : name) << name;
        }
    }
}

TEST_F(StoreTest, AFailedBackupDoesNotStopTheWrite)
{
    MemoState state;
    ASSERT_TRUE(commit(state, {sample("a", "A")}).has_value());
    // A regular file under the folder's name makes it impossible to place a backup there.
    write_file(backups(), "a file where the backup folder must be");
    testing::internal::CaptureStderr();
    auto committed = commit(state, {sample("b", "B")});
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(committed.has_value()) << committed.error();
    const std::string said = "norvane: the daily backup of the memos was not made: ";
    // The cause after the prefix is the system's wording, so the test asks only that there is one.
    EXPECT_TRUE(written.starts_with(said) && written.size() > said.size()) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << "one line, ending the text: " << written;
    EXPECT_TRUE(written.ends_with("\n")) << written;
    EXPECT_EQ(read_file(store_file()), to_file_text(*committed));
    // The file in the way belongs to someone else and must not be removed to make room.
    EXPECT_EQ(read_file(backups()), "a file where the backup folder must be");
}

TEST_F(StoreTest, AStoreFileWithAByteOrderMarkIsReadAndTheNextChangeWritesItWithout)
{
    const MemoList saved = {sample("a", "A")};
    const MemoList changed = {sample("a", "A"), sample("b", "B")};
    struct Case {
        // The mark has to be accepted on both routes: by a reload, and by a change on a fresh
        // state that has held no list yet.
        const char* name;
        bool load_first;
    };
    for (const Case c : {Case{"loaded, then changed", true}, Case{"changed straight away", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents());
        write_file(store_file(), "\xEF\xBB\xBF" + to_file_text(saved));
        MemoState state;
        if (c.load_first) {
            auto loaded = reload_memos(location(), state);
            ASSERT_TRUE(loaded.has_value()) << loaded.error();
            EXPECT_EQ(*loaded, saved);
        }
        auto committed = commit(state, changed);
        ASSERT_TRUE(committed.has_value()) << committed.error();
        EXPECT_EQ(committed->size(), 2u);
        // The writer adds no mark, so the first change drops it from the store file.
        EXPECT_EQ(read_file(store_file()), to_file_text(*committed));
        EXPECT_EQ(read_file(backups() / "memos-2026-03-01.json"), "\xEF\xBB\xBF" + to_file_text(saved))
            << "the backup is the file as it was";
    }
}

}  // namespace
}  // namespace norvane
