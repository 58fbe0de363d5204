/*
 * Calls the commands that load, save, copy, pin and delete memos directly, without the dispatcher,
 * and compares the returned list with the shared state and the store file. A test writes a store
 * file, may load it into the state, runs a command and then checks all three places. The rule
 * behind most tests is that a success leaves reply, state and file equal, while a failure leaves
 * state and file as they were. Changes start from the file and not from the held state, so a
 * broken or outside-edited file matters even after a load.
 */
#include "commands/editing_commands.h"

#include <regex>

#include <gtest/gtest.h>

#include "os_errors.h"
#include "store/memo_error.h"
#include "test_app.h"

namespace norvane::testing {
namespace {

using Kind = MemoError::Kind;
using nlohmann::json;

// Adds nothing to the shared fixture and seeds no store, so each test starts without a file and
// writes the one it needs.
class EditingCommands : public CommandFixture {};

// Without an id the payload creates a memo; with one it edits that memo. The strings pass through
// untouched, so trimming and colour fallback are left to the command under test.
SaveMemoPayload payload(std::optional<std::string> id, std::string title, std::string content,
                        std::string color = "amber")
{
    return SaveMemoPayload{std::move(id), std::move(title), std::move(content), std::move(color)};
}

// Returns a reference into the given list, so a result taken from a temporary list must be copied
// within the same expression. A missing id throws, which fails the test with the id in the message
// instead of returning something invalid.
const Memo& find(const MemoList& memos, std::string_view id)
{
    for (const Memo& memo : memos) {
        if (memo.id == id) {
            return memo;
        }
    }
    throw std::runtime_error("no memo " + std::string{id});
}

// After a success: the reply, the state and the store file hold the same list.
void expect_committed(const MemoList& reply, MemoState& state, const std::filesystem::path& file)
{
    EXPECT_EQ(copy_state(state), reply);
    EXPECT_EQ(read_bytes(file), to_file_text(reply));
}

// A missing store counts as an empty list and not as an error. Loading must not create the folder
// either.
TEST_F(EditingCommands, LoadMemosWithoutAnyFileIsEmptyAndCreatesNothing)
{
    Result<MemoList> loaded = load_memos(app, state);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->empty());
    EXPECT_FALSE(std::filesystem::exists(m_root.path() / "Documents" / "Norvane"));
}

TEST_F(EditingCommands, LoadMemosPublishesTheNormalisedFileWithoutWritingIt)
{
    // This memo needs every repair at once. Its blank title is taken from the first content line
    // that is not blank, trimmed to "first line"; Purple becomes amber; and sort order 7 becomes
    // 1, because a with 3 comes before it and takes 0.
    Memo blank = make_memo("b", false, 7);
    blank.title = "  ";
    blank.content = "\n  first line  \nsecond";
    blank.color = "Purple";
    MemoList memos = {make_memo("a", false, 3), blank, make_memo("p", true, 9)};
    const std::string text = to_file_text(memos);  // not in canonical order on purpose
    write_bytes(store_path(), text);

    Result<MemoList> loaded = load_memos(app, state);
    ASSERT_TRUE(loaded) << loaded.error();
    // The pinned memo comes first in spite of its sort order 9, since the groups are ordered
    // before the numbers within them.
    EXPECT_EQ(ids_of(*loaded), (std::vector<std::string>{"p", "a", "b"}));
    EXPECT_EQ(find(*loaded, "b").title, "first line");
    EXPECT_EQ(find(*loaded, "b").color, "amber");
    EXPECT_EQ(find(*loaded, "b").sort_order, 1);
    EXPECT_EQ(state_list(), *loaded);
    // The repaired list lives in the reply and the state only. The file keeps its old bytes until
    // a command changes something.
    EXPECT_EQ(read_bytes(store_path()), text);
}

TEST_F(EditingCommands, FailedLoadKeepsTheStateAndLaterCommandsWorkOnIt)
{
    seed_store({make_memo("a"), make_memo("b", false, 1)});
    // Fills the state before the file is broken, so the checks below can tell a kept list from an
    // empty one.
    ASSERT_TRUE(load_memos(app, state));
    const MemoList held = state_list();
    write_bytes(store_path(), "[{");

    Result<MemoList> loaded = load_memos(app, state);
    ASSERT_FALSE(loaded);
    // Only the start is compared, because details of the parse error follow the fixed message.
    EXPECT_TRUE(loaded.error().starts_with(memo_error_message(Kind::Serialization)));
    EXPECT_EQ(state_list(), held);

    // A change meets the same broken file: it fails with the reading message
    // and writes nothing, so whatever is in the file is left to the user.
    Result<MemoList> pinned = toggle_pin(app, state, "b");
    ASSERT_FALSE(pinned);
    EXPECT_EQ(pinned.error(), loaded.error());
    EXPECT_EQ(read_bytes(store_path()), "[{");
    EXPECT_EQ(state_list(), held);
}

// Nothing is loaded first. If the copy trusted the empty state, it would not find c, or would
// write a list without a and b.
TEST_F(EditingCommands, FirstChangeOnAFreshStateReadsTheFile)
{
    seed_store({make_memo("a"), make_memo("b", false, 1), make_memo("c", false, 2)});
    Result<MemoList> copied = copy_memo_to_clipboard(app, state, "c");
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(ids_of(*copied), (std::vector<std::string>{"a", "b", "c"}));
    expect_committed(*copied, state, store_path());
}

TEST_F(EditingCommands, SaveCreatesATrimmedMemoWithFreshFields)
{
    struct Case {
        std::string name;
        std::string title, content, color;
        std::string want_title, want_content, want_color;
    };
    // Trimming takes off tabs, line breaks and the ideographic space U+3000 at both ends, but
    // keeps the blank line between two lines of text. Colours are not trimmed: " ink " is not a
    // known colour and falls back to amber, as purple and the empty string do.
    const Case cases[] = {
        {"outer spaces", "  Hello world  ", "body", "sky", "Hello world", "body", "sky"},
        {"blank lines around content", "t", "\n\n  line one\n\nline two  \n\n", "ink", "t",
         "line one\n\nline two", "ink"},
        {"ideographic and tab", "\u3000\t제목\u3000", "\r\n내용\r\n", "rose", "제목", "내용", "rose"},
        {"colour in other case", "t", "c", "Amber", "t", "c", "amber"},
        {"unknown colour", "t", "c", "purple", "t", "c", "amber"},
        {"colour with spaces", "t", "c", " ink ", "t", "c", "amber"},
        {"empty colour", "t", "c", "", "t", "c", "amber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, host and state, so the new memo is alone in the list and
        // its sort order must be 0.
        TempFolder root;
        TestApp host(root.path());
        MemoState fresh;
        // Taken before the call as the lower bound for created_at, whose exact value cannot be
        // known.
        const Timestamp before = Timestamp::now();
        Result<MemoList> saved = save_memo(host, fresh, payload(std::nullopt, c.title, c.content, c.color));
        ASSERT_TRUE(saved) << saved.error();
        ASSERT_EQ(saved->size(), 1u);
        const Memo& memo = saved->front();
        EXPECT_EQ(memo.title, c.want_title);
        EXPECT_EQ(memo.content, c.want_content);
        EXPECT_EQ(memo.color, c.want_color);
        EXPECT_TRUE(memo.completed);
        EXPECT_EQ(memo.use_count, 0u);
        EXPECT_FALSE(memo.pinned);
        EXPECT_EQ(memo.sort_order, 0);
        // Creation must use one time for both fields; two separate clock readings could differ.
        EXPECT_EQ(memo.created_at, memo.updated_at);
        EXPECT_GE(memo.created_at, before);
        EXPECT_TRUE(std::regex_match(memo.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << memo.id;
        expect_committed(*saved, fresh, root.path() / "Documents" / "Norvane" / "memos.json");
    }
}

// The title is checked before the content, so two blank texts report the title. Both are checked
// before the id is looked up, so even the id "missing" gets the blank-text error. No-break spaces,
// ideographic spaces and line separators count as blank.
TEST_F(EditingCommands, BlankTextsFailInTheirOrder)
{
    struct Case {
        std::string title, content;
        Kind want;
    };
    const Case cases[] = {
        {"", "content", Kind::EmptyTitle},
        {" \t\r\n", "content", Kind::EmptyTitle},
        {"\u3000\u00a0\u2028", "content", Kind::EmptyTitle},
        {"  ", "  ", Kind::EmptyTitle},
        {"title", "", Kind::EmptyContent},
        {"title", "\n\n \u3000\n", Kind::EmptyContent},
    };
    seed_store({make_memo("a")});
    const std::string before = read_bytes(store_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + "|" + c.content);
        // No id, an existing id and an unknown id: creating and editing must refuse blank texts in
        // the same way.
        for (std::optional<std::string> id : {std::optional<std::string>{}, std::optional<std::string>{"a"},
                                              std::optional<std::string>{"missing"}}) {
            Result<MemoList> saved = save_memo(app, state, payload(id, c.title, c.content));
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error(), memo_error_message(c.want));
        }
    }
    EXPECT_EQ(read_bytes(store_path()), before);
    // The state was never loaded, and a failed save must not publish the list it read from the
    // file.
    EXPECT_TRUE(state_list().empty());
}

// A new memo is unpinned and joins the end of its group. Unpinned memos follow the pinned ones, so
// it is also last in the whole list.
TEST_F(EditingCommands, NewMemoGoesLastAmongTheUnpinned)
{
    struct Case {
        std::string name;
        MemoList store;
        std::vector<std::string> want_before_new;  // ids before the new memo, in order
        std::vector<std::string> want_after_new;
    };
    const Case cases[] = {
        {"unpinned 0 to 4",
         {make_memo("a", false, 0), make_memo("b", false, 1), make_memo("c", false, 2), make_memo("d", false, 3),
          make_memo("e", false, 4)},
         {"a", "b", "c", "d", "e"},
         {}},
        {"only pinned", {make_memo("p", true, 0), make_memo("q", true, 1)}, {"p", "q"}, {}},
        {"pinned and unpinned",
         {make_memo("p", true, 0), make_memo("a", false, 0), make_memo("b", false, 1)},
         {"p", "a", "b"},
         {}},
        {"empty store", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        TestApp host(root.path());
        MemoState fresh;
        MemoList store = c.store;
        // Puts the seed in canonical order first, so the file already has the order in which the
        // ids are expected back.
        order_memos(store);
        write_bytes(root.path() / "Documents" / "Norvane" / "memos.json", to_file_text(store));

        Result<MemoList> saved = save_memo(host, fresh, payload(std::nullopt, "new", "content"));
        ASSERT_TRUE(saved) << saved.error();
        ASSERT_EQ(saved->size(), c.store.size() + 1);
        std::vector<std::string> ids = ids_of(*saved);
        // Drops the new memo, whose generated id cannot be predicted. The size check above
        // guarantees at least one element, so end() - 1 is valid for the empty store too.
        EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end() - 1), c.want_before_new);
        const Memo& created = saved->back();
        EXPECT_EQ(created.title, "new");
        // Orders in the group start at 0, so the new memo gets the number of unpinned memos
        // already there: 5 after a to e, and 0 when all the others are pinned.
        std::int64_t unpinned = 0;
        for (const Memo& memo : c.store) {
            unpinned += memo.pinned ? 0 : 1;
        }
        EXPECT_EQ(created.sort_order, unpinned);
    }
}

TEST_F(EditingCommands, EditChangesTextsColourAndUpdatedAtOnly)
{
    // The use count, completed flag and colour are set to unusual values, so an edit that reset
    // the count or left the memo uncompleted would show.
    Memo target = make_memo("b", false, 1);
    target.use_count = 12;
    target.completed = false;
    target.color = "sky";
    seed_store({make_memo("p", true), make_memo("a", false, 0), target, make_memo("c", false, 2)});
    ASSERT_TRUE(load_memos(app, state));
    const Memo before = find(state_list(), "b");

    struct Case {
        std::string color, want_color;
    };
    // The edits follow one another on the same memo, yet each is compared with the memo as first
    // loaded. That works because an edit may change nothing beyond the fields set in want.
    for (const Case& c : {Case{"ink", "ink"}, Case{"purple", "amber"}, Case{"violet", "violet"}}) {
        SCOPED_TRACE(c.color);
        const Timestamp start = Timestamp::now();
        Result<MemoList> saved = save_memo(app, state, payload("b", "  new title ", "new content\n", c.color));
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(ids_of(*saved), (std::vector<std::string>{"p", "a", "b", "c"}));
        const Memo& after = find(*saved, "b");
        Memo want = before;
        want.title = "new title";
        want.content = "new content";
        want.color = c.want_color;
        want.completed = true;
        // The time cannot be predicted, so it is copied to let the other fields be compared as a
        // whole. Its lower bound is checked separately.
        want.updated_at = after.updated_at;
        EXPECT_EQ(after, want);
        EXPECT_GE(after.updated_at, start);
        EXPECT_EQ(find(*saved, "a"), make_memo("a", false, 0));
        expect_committed(*saved, state, store_path());
    }
}

// Ids are compared exactly, without trimming or case folding. An empty string is an id that
// matches nothing, not a request for a new memo.
TEST_F(EditingCommands, EditOfAnUnknownIdCreatesNothing)
{
    seed_store({make_memo("a")});
    const std::string before = read_bytes(store_path());
    for (std::string id : {"missing", "", "A", " a", "a "}) {
        SCOPED_TRACE(id);
        Result<MemoList> saved = save_memo(app, state, payload(id, "t", "c"));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), "메모를 찾을 수 없습니다.");
    }
    EXPECT_EQ(read_bytes(store_path()), before);
    EXPECT_TRUE(state_list().empty());
}

TEST_F(EditingCommands, CopyWritesTheContentAndCountsEachUse)
{
    seed_store({make_memo("p", true), make_memo("a"), make_memo("b", false, 1)});
    ASSERT_TRUE(load_memos(app, state));
    const MemoList before = state_list();

    Result<MemoList> first = copy_memo_to_clipboard(app, state, "a");
    ASSERT_TRUE(first) << first.error();
    const Timestamp first_time = find(*first, "a").updated_at;
    Result<MemoList> second = copy_memo_to_clipboard(app, state, "a");
    ASSERT_TRUE(second) << second.error();

    EXPECT_EQ(app.clip.writes, (std::vector<std::string>{"content a", "content a"}));
    // Using a memo does not move it; only its count and time change.
    EXPECT_EQ(ids_of(*second), ids_of(before));
    Memo want = find(before, "a");
    want.use_count = 2;
    want.updated_at = find(*second, "a").updated_at;
    EXPECT_EQ(find(*second, "a"), want);
    // Strictly later, not equal, even though the two copies run back to back. Equal stamps would
    // fail here.
    EXPECT_GT(find(*second, "a").updated_at, first_time);
    EXPECT_EQ(find(*second, "b"), find(before, "b"));
    expect_committed(*second, state, store_path());
}

TEST_F(EditingCommands, CopyFailuresLeaveTheClipboardAndTheStoreAlone)
{
    // Stands for a memo that exists but may not be copied yet.
    Memo draft = make_memo("draft", false, 1);
    draft.completed = false;
    seed_store({make_memo("a"), draft});
    ASSERT_TRUE(load_memos(app, state));
    const MemoList held = state_list();
    const std::string before = read_bytes(store_path());

    struct Case {
        std::string name, id;
        std::optional<std::string> clipboard_failure;
        std::string want;
    };
    // The third case fixes the order of the checks: the completed flag is tested before the
    // clipboard is touched, so a draft reports its own error even when the clipboard is broken.
    // Drafts get the empty-content message.
    const Case cases[] = {
        {"unknown id", "zzz", std::nullopt, "메모를 찾을 수 없습니다."},
        {"not completed", "draft", std::nullopt, "메모 내용이 비어 있습니다."},
        {"not completed beats a broken clipboard", "draft", "no display", "메모 내용이 비어 있습니다."},
        {"clipboard write fails", "a", "no display", "클립보드 작업 중 오류가 발생했습니다: no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case; without a value the clipboard works, so the first two failures
        // come from the command itself.
        app.clip.failure = c.clipboard_failure;
        Result<MemoList> copied = copy_memo_to_clipboard(app, state, c.id);
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error(), c.want);
        EXPECT_TRUE(app.clip.writes.empty());
        EXPECT_EQ(state_list(), held);
        EXPECT_EQ(read_bytes(store_path()), before);
    }
}

// The clipboard is written before the list is committed, and a failed commit does not take that
// back. The user has the text, while the use count stays as it was in state and file.
TEST_F(EditingCommands, CopyWhoseCommitFailsStillLeavesTheClipboardWritten)
{
    seed_store({make_memo("a")});
    ASSERT_TRUE(load_memos(app, state));
    const MemoList held = state_list();
    const std::string before = read_bytes(store_path());
    // The file-size limit lets the file be read but not written again.
    Result<MemoList> copied = fail("not copied");
    {
        // At 16 bytes the limit is far below one stored memo, so writing the list fails. The inner
        // scope lifts it before the checks, so that it affects no more than this one command.
        test::FileSizeLimit limit(16);
        if (!limit.active()) GTEST_SKIP() << "this platform has no file size limit";
        copied = copy_memo_to_clipboard(app, state, "a");
    }

    ASSERT_FALSE(copied);
    // The error joins the fixed file-operation message with the system's own text for a file that
    // is too large.
    EXPECT_EQ(copied.error(),
              memo_error_message(Kind::FileOperation, test::os_failure_text(test::OsFailure::file_too_large)));
    EXPECT_EQ(app.clip.writes, (std::vector<std::string>{"content a"}));
    EXPECT_EQ(state_list(), held);
    EXPECT_EQ(read_bytes(store_path()), before);
}

// Pinning c puts it after p with sort order 1. Unpinning does not bring it back between b and d:
// a, b, d and e now hold 0 to 3, so c returns as the last with 4.
TEST_F(EditingCommands, PinningAndUnpinningMovesToTheEndOfTheJoinedGroup)
{
    seed_store({make_memo("p", true), make_memo("a", false, 0), make_memo("b", false, 1), make_memo("c", false, 2),
                make_memo("d", false, 3), make_memo("e", false, 4)});
    ASSERT_TRUE(load_memos(app, state));
    const Memo before = find(state_list(), "c");

    Result<MemoList> pinned = toggle_pin(app, state, "c");
    ASSERT_TRUE(pinned) << pinned.error();
    EXPECT_EQ(ids_of(*pinned), (std::vector<std::string>{"p", "c", "a", "b", "d", "e"}));
    EXPECT_TRUE(find(*pinned, "c").pinned);
    EXPECT_EQ(find(*pinned, "c").sort_order, 1);
    EXPECT_GT(find(*pinned, "c").updated_at, before.updated_at);
    expect_committed(*pinned, state, store_path());

    Result<MemoList> unpinned = toggle_pin(app, state, "c");
    ASSERT_TRUE(unpinned) << unpinned.error();
    EXPECT_EQ(ids_of(*unpinned), (std::vector<std::string>{"p", "a", "b", "d", "e", "c"}));
    // Two toggles cancel out apart from the place and the time, so the memo as first loaded, with
    // those two fields replaced, is the full expectation.
    Memo want = before;
    want.sort_order = 4;
    want.updated_at = find(*unpinned, "c").updated_at;
    EXPECT_EQ(find(*unpinned, "c"), want);
    expect_committed(*unpinned, state, store_path());
}

TEST_F(EditingCommands, PinningTheOnlyMemoAndAnUnknownId)
{
    seed_store({make_memo("a")});
    Result<MemoList> pinned = toggle_pin(app, state, "a");
    ASSERT_TRUE(pinned) << pinned.error();
    EXPECT_TRUE(pinned->front().pinned);
    // The pinned group was empty, so its first member gets 0.
    EXPECT_EQ(pinned->front().sort_order, 0);

    const std::string before = read_bytes(store_path());
    Result<MemoList> missing = toggle_pin(app, state, "b");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "메모를 찾을 수 없습니다.");
    EXPECT_EQ(read_bytes(store_path()), before);
    // The failed toggle keeps the list published by the successful one before it.
    EXPECT_EQ(state_list(), *pinned);
}

// Ids with no memo are skipped and an id given twice removes one memo, both without an error.
// Matching is exact, so "A" and "B " remove nothing. The survivors keep their relative order.
TEST_F(EditingCommands, DeleteRemovesTheListedMemos)
{
    struct Case {
        std::string name;
        std::vector<std::string> ids;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"one existing and one unknown", {"b", "nope"}, {"p", "a", "c"}},
        {"an id twice", {"a", "a"}, {"p", "b", "c"}},
        {"a pinned memo", {"p"}, {"a", "b", "c"}},
        {"only unknown ids", {"x", "y"}, {"p", "a", "b", "c"}},
        {"ids differing in case", {"A", "B "}, {"p", "a", "b", "c"}},
        {"all of them", {"c", "b", "a", "p"}, {}},
    };
    // Every case deletes from the same four memos, so each needs a fresh folder and state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        TestApp host(root.path());
        MemoState fresh;
        MemoList store = {make_memo("p", true), make_memo("a", false, 0), make_memo("b", false, 1),
                          make_memo("c", false, 2)};
        const auto file = root.path() / "Documents" / "Norvane" / "memos.json";
        write_bytes(file, to_file_text(store));
        ASSERT_TRUE(load_memos(host, fresh));

        Result<MemoList> left = delete_memos(host, fresh, c.ids);
        ASSERT_TRUE(left) << left.error();
        EXPECT_EQ(ids_of(*left), c.want);
        for (const Memo& memo : *left) {
            Memo want = find(store, memo.id);
            // Survivors may be renumbered when a neighbour goes, so this field is taken from the
            // result. All other fields, including updated_at, must be the same as in the seed.
            want.sort_order = memo.sort_order;
            EXPECT_EQ(memo, want);
        }
        expect_committed(*left, fresh, file);
    }
}

// An emptied state looks just like one that was never loaded. The save that follows must cope with
// that and with a file holding an empty array, ending with exactly one memo.
TEST_F(EditingCommands, DeletingEverythingEmptiesTheStateAndTheNextCommandReadsTheFile)
{
    seed_store({make_memo("a"), make_memo("b", false, 1)});
    Result<MemoList> left = delete_memos(app, state, {"a", "b"});
    ASSERT_TRUE(left) << left.error();
    EXPECT_TRUE(left->empty());
    EXPECT_TRUE(state_list().empty());
    EXPECT_EQ(read_bytes(store_path()), "[]");

    Result<MemoList> saved = save_memo(app, state, payload(std::nullopt, "t", "c"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->size(), 1u);
}

// The file is broken on purpose. Getting the message about an empty selection, and not the one
// about reading, proves that the ids are checked before the store is opened.
TEST_F(EditingCommands, EmptyDeleteFailsBeforeTheStoreIsRead)
{
    write_bytes(store_path(), "{ not a memo list");
    Result<MemoList> left = delete_memos(app, state, {});
    ASSERT_FALSE(left);
    EXPECT_EQ(left.error(), "선택된 메모가 없습니다.");
    EXPECT_EQ(read_bytes(store_path()), "{ not a memo list");

    // Every other command meets the broken file.
    Result<MemoList> other = delete_memos(app, state, {"a"});
    ASSERT_FALSE(other);
    EXPECT_TRUE(other.error().starts_with(memo_error_message(Kind::Serialization))) << other.error();
}

TEST_F(EditingCommands, OutsideEditsAreKeptByChangesAndPickedUpByLoad)
{
    seed_store({make_memo("a"), make_memo("b", false, 1)});
    ASSERT_TRUE(load_memos(app, state));
    // Rewrites the file behind the state's back, as another program would. The state still lacks
    // the memo "outside".
    seed_store({make_memo("a"), make_memo("b", false, 1), make_memo("outside", false, 2)});

    Result<MemoList> pinned = toggle_pin(app, state, "b");
    ASSERT_TRUE(pinned) << pinned.error();
    // The memo "outside" survives because the change was applied to the file's list. A toggle
    // built on the held state would have dropped it from the file.
    EXPECT_EQ(ids_of(*pinned), (std::vector<std::string>{"b", "a", "outside"}));
    expect_committed(*pinned, state, store_path());

    // Now a and b are gone from the file. Loading must replace the held list, not merge the two.
    seed_store({make_memo("outside")});
    Result<MemoList> loaded = load_memos(app, state);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(ids_of(*loaded), (std::vector<std::string>{"outside"}));
    EXPECT_EQ(state_list(), *loaded);
}

TEST_F(EditingCommands, StoreFailuresReachEveryCommandThatNeedsTheList)
{
    // Without a Documents folder nothing can be found.
    class NoFolders final : public AppHandle {
    public:
        explicit NoFolders(TestApp& inner) : m_inner(inner) {}
        const platform::Folders& folders() const override { return m_none; }
        platform::Clipboard& clipboard() override { return m_inner.clipboard(); }
        void spawn(std::function<void()> task) override { m_inner.spawn(std::move(task)); }
        Result<bool> show_dialog(const platform::DialogRequest& r) override { return m_inner.show_dialog(r); }
        Result<Updater*> updater() override { return m_inner.updater(); }
        // No command here has a reason to restart. Aborting makes such a call impossible to miss,
        // and fits a function that may not return.
        [[noreturn]] void restart() override { std::abort(); }

    private:
        TestApp& m_inner;
        platform::FixedFolders m_none{std::nullopt, std::nullopt};
    };
    NoFolders host(app);
    const std::string want = "문서 폴더 경로를 찾을 수 없습니다.";
    // The lambdas capture host and state by reference and run within this test, while both still
    // exist.
    const std::vector<std::pair<std::string, std::function<Result<MemoList>()>>> calls = {
        {"load_memos", [&] { return load_memos(host, state); }},
        {"save_memo", [&] { return save_memo(host, state, payload(std::nullopt, "t", "c")); }},
        {"copy", [&] { return copy_memo_to_clipboard(host, state, "a"); }},
        {"toggle_pin", [&] { return toggle_pin(host, state, "a"); }},
        {"delete", [&] { return delete_memos(host, state, {"a"}); }},
    };
    // The same message is expected from each call, whatever its other arguments, because the list
    // must be obtained first. For instance, toggling a does not report an unknown memo.
    for (const auto& [name, run] : calls) {
        SCOPED_TRACE(name);
        Result<MemoList> result = run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), want);
    }
    // A blank title is checked only after the list was obtained.
    Result<MemoList> blank = save_memo(host, state, payload(std::nullopt, " ", " "));
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), want);
}

}  // namespace
}  // namespace norvane::testing
