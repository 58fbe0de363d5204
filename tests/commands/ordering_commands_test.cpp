/*
 * Tests the ordering of memos at three levels: shift_selection on bare id lists,
 * apply_unpinned_order on a list in memory, and reorder_memos and bulk_move_memos on a store file
 * in a temporary folder. Pinned memos lead the list and are numbered apart from the unpinned ones,
 * so a requested order names unpinned ids only. The tests of successful commands compare the reply
 * with the list held in the state and with the bytes on disk, so a right reply with a wrong commit
 * still fails. Refusals are matched by message text, and several tests also check that state and
 * file stayed as they were.
 */
#include "commands/ordering_commands.h"

#include <gtest/gtest.h>

#include "commands/editing_commands.h"
#include "store/memo_error.h"
#include "test_app.h"

namespace norvane::testing {
namespace {

using Kind = MemoError::Kind;
using Ids = std::vector<std::string>;
using IdViews = std::vector<std::string_view>;

// Compared in full with the error of both apply_unpinned_order and reorder_memos, so the wording
// must match the command's text character for character.
const std::string k_invalid_order = "정렬 데이터가 유효하지 않습니다.";

// A selected id passes the unselected neighbour next to it; at the edge, or behind selected ids
// that are stuck there, it stays. With A and C moving up, A is already first and C passes B,
// giving A, C, B, D. With C and D moving up, both pass B and keep their own order: A, C, D, B. An
// id that is not in the list moves nothing.
TEST(ShiftSelection, MovesSelectedIdsOnePlace)
{
    struct Case {
        Ids selected;
        MoveDirection direction;
        IdViews want;
    };
    const IdViews start = {"A", "B", "C", "D"};
    const Case cases[] = {
        {{"B"}, MoveDirection::up, {"B", "A", "C", "D"}},
        {{"A"}, MoveDirection::up, {"A", "B", "C", "D"}},
        {{"A", "C"}, MoveDirection::up, {"A", "C", "B", "D"}},
        {{"C", "D"}, MoveDirection::up, {"A", "C", "D", "B"}},
        {{"B", "D"}, MoveDirection::up, {"B", "A", "D", "C"}},
        {{"A", "B", "C", "D"}, MoveDirection::up, {"A", "B", "C", "D"}},
        {{"A", "B"}, MoveDirection::down, {"C", "A", "B", "D"}},
        {{"D"}, MoveDirection::down, {"A", "B", "C", "D"}},
        {{"B", "D"}, MoveDirection::down, {"A", "C", "B", "D"}},
        {{"A", "C"}, MoveDirection::down, {"B", "A", "D", "C"}},
        {{"C"}, MoveDirection::down, {"A", "B", "D", "C"}},
        {{"X"}, MoveDirection::down, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        std::string trace = c.direction == MoveDirection::up ? "up:" : "down:";
        for (const auto& id : c.selected) trace += " " + id;
        SCOPED_TRACE(trace);
        // shift_selection works in place, so each case needs its own copy of the start order.
        IdViews ids = start;
        // The set holds views into the strings of `c.selected`, which outlive the call.
        const std::unordered_set<std::string_view> selected(c.selected.begin(), c.selected.end());
        shift_selection(ids, selected, c.direction);
        EXPECT_EQ(ids, c.want);
    }
}

TEST(ShiftSelection, ShortListsStayPut)
{
    // With no neighbour to pass, both directions must leave the list as it is. The empty list
    // matters most: an unsigned `size() - 1` would wrap round there.
    for (MoveDirection direction : {MoveDirection::up, MoveDirection::down}) {
        IdViews empty;
        shift_selection(empty, {"A"}, direction);
        EXPECT_TRUE(empty.empty());
        IdViews one = {"A"};
        shift_selection(one, {"A"}, direction);
        EXPECT_EQ(one, IdViews{"A"});
    }
}

// Pinned P and Q, then unpinned A, B, C, D, in canonical order.
MemoList board()
{
    // Numbers restart at 0 after the pinned group, so P and A both hold 0 and only the pin tells
    // which comes first.
    MemoList memos = {make_memo("P", true, 0), make_memo("Q", true, 1), make_memo("A", false, 0),
                      make_memo("B", false, 1), make_memo("C", false, 2), make_memo("D", false, 3)};
    order_memos(memos);
    return memos;
}

TEST(ApplyUnpinnedOrder, PutsTheUnpinnedInTheRequestedOrderAfterThePinned)
{
    Result<MemoList> ordered = apply_unpinned_order(board(), {"D", "A", "C", "B"});
    ASSERT_TRUE(ordered) << ordered.error();
    EXPECT_EQ(ids_of(*ordered), (Ids{"P", "Q", "D", "A", "C", "B"}));
    std::vector<std::int64_t> orders;
    for (const Memo& memo : *ordered) orders.push_back(memo.sort_order);
    // The leading 0 and 1 belong to P and Q. The unpinned count from 0 again in the requested
    // order: D 0, A 1, C 2, B 3.
    EXPECT_EQ(orders, (std::vector<std::int64_t>{0, 1, 0, 1, 2, 3}));
    // Nothing but sort_order changes.
    for (const Memo& memo : *ordered) {
        // make_memo derives title and content from the id and uses fixed times, so equality here
        // also covers the fields not passed in.
        Memo want = make_memo(memo.id, memo.pinned, memo.sort_order);
        EXPECT_EQ(memo, want);
    }
}

// A request must name each unpinned id as often as it is stored, and nothing else. Four of the bad
// requests have the right length of four, so comparing lengths alone would let them through. Ids
// are matched by exact case: `d` is not `D`.
TEST(ApplyUnpinnedOrder, RefusesRequestsThatAreNotThePermutationOfTheUnpinned)
{
    struct Case {
        std::string name;
        IdViews request;
    };
    const Case cases[] = {
        {"one left out", {"A", "B", "C"}},
        {"a pinned one added", {"A", "B", "C", "D", "P"}},
        {"a pinned one in place of an unpinned one", {"A", "B", "C", "P"}},
        {"an id repeated", {"A", "B", "C", "C"}},
        {"an unknown id", {"A", "B", "C", "E"}},
        {"an id in other case", {"A", "B", "C", "d"}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<MemoList> ordered = apply_unpinned_order(board(), c.request);
        ASSERT_FALSE(ordered);
        EXPECT_EQ(ordered.error(), k_invalid_order);
    }
}

TEST(ApplyUnpinnedOrder, RepeatedStoredIdsKeepEveryMemo)
{
    // A file written elsewhere may repeat an id; no memo may take another's place.
    MemoList memos = {make_memo("A", false, 0), make_memo("X", false, 1), make_memo("A", false, 2)};
    // The two memos share an id, so only their content can show which one landed where.
    memos.edit(0).content = "first A";
    memos.edit(2).content = "second A";
    Result<MemoList> ordered = apply_unpinned_order(memos, {"X", "A", "A"});
    ASSERT_TRUE(ordered) << ordered.error();
    // A fatal check, because the lines below index up to 2.
    ASSERT_EQ(ordered->size(), 3u);
    EXPECT_EQ((*ordered)[0].id, "X");
    EXPECT_EQ((*ordered)[1].content, "first A");
    EXPECT_EQ((*ordered)[2].content, "second A");

    // Three ids for three memos, but X is named twice and A once, so the count must be right per
    // id and not just in total.
    Result<MemoList> short_of_one = apply_unpinned_order(memos, {"X", "A", "X"});
    ASSERT_FALSE(short_of_one);
    EXPECT_EQ(short_of_one.error(), k_invalid_order);
}

// Seeds the file before each test but does not load it: `state` holds no list until a command
// reads the store.
class OrderingCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        seed_store({make_memo("A", false, 0), make_memo("B", false, 1), make_memo("C", false, 2),
                    make_memo("D", false, 3), make_memo("P", true, 0)});
    }

    // The file is compared as bytes with to_file_text, so its layout and record order count as
    // well as its values.
    void expect_committed(const MemoList& reply)
    {
        EXPECT_EQ(state_list(), reply);
        EXPECT_EQ(read_bytes(store_path()), to_file_text(reply));
    }
};

TEST_F(OrderingCommands, ReorderGivesTheRequestedOrder)
{
    Result<MemoList> ordered = reorder_memos(app, state, {"D", "A", "B", "C"});
    ASSERT_TRUE(ordered) << ordered.error();
    EXPECT_EQ(ids_of(*ordered), (Ids{"P", "D", "A", "B", "C"}));
    std::vector<std::int64_t> orders;
    for (const Memo& memo : *ordered) orders.push_back(memo.sort_order);
    EXPECT_EQ(orders, (std::vector<std::int64_t>{0, 0, 1, 2, 3}));
    expect_committed(*ordered);
    for (const Memo& memo : *ordered) {
        // make_memo gives the same updated_at for any id, so a reorder that stamped the current
        // time would show here.
        EXPECT_EQ(memo.updated_at, make_memo(memo.id).updated_at) << memo.id;
    }
}

TEST_F(OrderingCommands, ReorderInTheCurrentOrderStillRewritesTheFile)
{
    // An unknown key in the file disappears only when the file is rewritten.
    std::string text = read_bytes(store_path());
    // Replaces the first `"id"`, four characters with its quotes, by an extra member followed by
    // the same key, which keeps the JSON valid.
    text.replace(text.find("\"id\""), 4, "\"extra\": 1,\n    \"id\"");
    write_bytes(store_path(), text);

    Result<MemoList> ordered = reorder_memos(app, state, {"A", "B", "C", "D"});
    ASSERT_TRUE(ordered) << ordered.error();
    EXPECT_EQ(ids_of(*ordered), (Ids{"P", "A", "B", "C", "D"}));
    EXPECT_EQ(read_bytes(store_path()).find("extra"), std::string::npos);
    expect_committed(*ordered);
}

TEST_F(OrderingCommands, BadRequestsLeaveStateAndFileAlone)
{
    // Loading first makes the later comparison run against a real list instead of an empty state.
    ASSERT_TRUE(load_memos(app, state));
    const MemoList held = state_list();
    const std::string before = read_bytes(store_path());
    const IdViews requests[] = {
        {"A", "B", "C"}, {"A", "B", "C", "D", "P"}, {"P", "B", "C", "D"}, {"A", "A", "B", "C"}, {"A", "B", "C", "Z"},
    };
    for (const IdViews& request : requests) {
        Result<MemoList> ordered = reorder_memos(app, state, request);
        ASSERT_FALSE(ordered);
        EXPECT_EQ(ordered.error(), k_invalid_order);
    }
    EXPECT_EQ(state_list(), held);
    EXPECT_EQ(read_bytes(store_path()), before);
}

TEST_F(OrderingCommands, AnOldOrderFailsAfterACreateOrADelete)
{
    // A valid order for the four seeded memos, so the refusals below come only from the changes
    // made in between. The create makes five unpinned memos and this names four.
    const IdViews undo = {"B", "A", "C", "D"};
    Result<MemoList> created = save_memo(app, state, SaveMemoPayload{std::nullopt, "new", "memo", "sky"});
    ASSERT_TRUE(created) << created.error();
    Result<MemoList> after_create = reorder_memos(app, state, undo);
    ASSERT_FALSE(after_create);
    EXPECT_EQ(after_create.error(), k_invalid_order);

    // Two of five unpinned memos go, C among them. Three remain, so the order of four ids, which
    // still names C, no longer fits.
    ASSERT_TRUE(delete_memos(app, state, {created->back().id, "C"}));
    Result<MemoList> after_delete = reorder_memos(app, state, undo);
    ASSERT_FALSE(after_delete);
    EXPECT_EQ(after_delete.error(), k_invalid_order);
}

TEST_F(OrderingCommands, OnlyPinnedMemosAcceptTheEmptyRequest)
{
    // Replaces the file from SetUp before any command has read it. With no unpinned memo, the
    // empty request is the one complete order.
    seed_store({make_memo("P", true, 0), make_memo("Q", true, 1)});
    Result<MemoList> ordered = reorder_memos(app, state, {});
    ASSERT_TRUE(ordered) << ordered.error();
    EXPECT_EQ(ids_of(*ordered), (Ids{"P", "Q"}));
    expect_committed(*ordered);
}

TEST_F(OrderingCommands, BulkMoveScenarios)
{
    struct Case {
        std::string name;
        Ids selection;
        MoveDirection direction;
        Ids want;
    };
    // Unknown ids are ignored and the call still succeeds with the order unchanged. Naming C twice
    // moves it one place, not two.
    const Case cases[] = {
        {"B up", {"B"}, MoveDirection::up, {"P", "B", "A", "C", "D"}},
        {"A up stays", {"A"}, MoveDirection::up, {"P", "A", "B", "C", "D"}},
        {"A and C up", {"A", "C"}, MoveDirection::up, {"P", "A", "C", "B", "D"}},
        {"A and B down", {"A", "B"}, MoveDirection::down, {"P", "C", "A", "B", "D"}},
        {"D down stays", {"D"}, MoveDirection::down, {"P", "A", "B", "C", "D"}},
        {"unknown ids only", {"X", "Y"}, MoveDirection::up, {"P", "A", "B", "C", "D"}},
        {"a repeated id", {"C", "C"}, MoveDirection::up, {"P", "A", "C", "B", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed_store({make_memo("A", false, 0), make_memo("B", false, 1), make_memo("C", false, 2),
                    make_memo("D", false, 3), make_memo("P", true, 0)});
        // A new state for each case, together with the reseeded file, keeps one move from feeding
        // the next.
        MemoState fresh;
        Result<MemoList> moved = bulk_move_memos(app, fresh, c.selection, c.direction);
        ASSERT_TRUE(moved) << moved.error();
        EXPECT_EQ(ids_of(*moved), c.want);
        EXPECT_EQ(copy_state(fresh), *moved);
        EXPECT_EQ(read_bytes(store_path()), to_file_text(*moved));
        for (const Memo& memo : *moved) {
            EXPECT_EQ(memo.updated_at, make_memo(memo.id).updated_at) << memo.id;
        }
    }
}

// One pinned id refuses the whole move, wherever it stands in the selection, so B does not move
// alone.
TEST_F(OrderingCommands, BulkMoveRefusals)
{
    ASSERT_TRUE(load_memos(app, state));
    const MemoList held = state_list();
    const std::string before = read_bytes(store_path());
    struct Case {
        Ids selection;
        MoveDirection direction;
        std::string want;
    };
    const Case cases[] = {
        {{"P", "B"}, MoveDirection::up, "즐겨찾기 메모는 드래그 정렬 대상이 아닙니다."},
        {{"B", "P"}, MoveDirection::down, "즐겨찾기 메모는 드래그 정렬 대상이 아닙니다."},
        {{"P"}, MoveDirection::up, "즐겨찾기 메모는 드래그 정렬 대상이 아닙니다."},
        {{}, MoveDirection::up, "선택된 메모가 없습니다."},
    };
    for (const Case& c : cases) {
        Result<MemoList> moved = bulk_move_memos(app, state, c.selection, c.direction);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), c.want);
    }
    EXPECT_EQ(state_list(), held);
    EXPECT_EQ(read_bytes(store_path()), before);
}

TEST_F(OrderingCommands, EmptySelectionFailsBeforeTheStoreIsRead)
{
    // An empty file cannot be parsed, so the error that comes back tells which check ran first.
    write_bytes(store_path(), "");
    Result<MemoList> moved = bulk_move_memos(app, state, {}, MoveDirection::down);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "선택된 메모가 없습니다.");

    Result<MemoList> other = bulk_move_memos(app, state, {"A"}, MoveDirection::down);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), memo_error_message(Kind::Serialization, "EOF while parsing a value at line 1 column 0"));
    // The failed read must not replace the file with a new store.
    EXPECT_EQ(read_bytes(store_path()), "");
}

}  // namespace
}  // namespace norvane::testing
