/*
 * Tests PageList, whose reply_for answers a page either with the whole list under `memos` or with
 * a change set relative to a `base` version. PageList remembers what it handed out, so the order
 * of calls matters: the tests first ask with no version, take the version from that reply and pass
 * it to the next call. A change set carries full records for changed memos, ids for removed ones,
 * and the order only when it differs. Where ids repeat or the page's version does not fit, the
 * whole list must go instead.
 */
#include "commands/page_list.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "store/memo_json.h"
#include "test_app.h"

namespace norvane::testing {
namespace {

using nlohmann::json;

// One pinned memo and four unpinned ones, numbered as the store numbers them.
MemoList board()
{
    // Each group counts from 0 without gaps. A page can work such numbers out from the places in
    // the list, which is what `renumbered` tells it.
    MemoList memos{make_memo("p", true, 0), make_memo("a", false, 0), make_memo("b", false, 1),
                   make_memo("c", false, 2), make_memo("d", false, 3)};
    order_memos(memos);
    return memos;
}

// Returns the first match. For an unknown id it records a failure and returns 0, so the caller
// goes on with an index that a non-empty list has.
std::size_t at(const MemoList& memos, std::string_view id)
{
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (memos[i].id == id) return i;
    }
    ADD_FAILURE() << "no memo " << id;
    return 0;
}

// Takes both shapes found in a reply: plain id strings, as in `removed` and `order`, and whole
// records, as in `changed`.
std::vector<std::string> ids_in(const json& values)
{
    std::vector<std::string> ids;
    for (const json& value : values) {
        ids.push_back(value.is_string() ? value.get<std::string>() : value.at("id").get<std::string>());
    }
    return ids;
}

// One edit of the board and the change set expected for it. The id lists are compared as
// sequences, so their order counts too.
struct ChangeCase {
    const char* name;
    std::function<void(MemoList&)> change;  // as a command changes its copy, before the canonical order
    std::vector<std::string> changed;
    std::vector<std::string> removed;
    bool ordered;  // the reply carries the new order
};

// Hands a page the board, changes it as `c` says and checks the reply. The
// page holds the board from the whole list, or from a change set (a later
// reply is found by a different walk while the order stays).
void check_change(const ChangeCase& c, bool through_change_set)
{
    PageList list;
    MemoList before = board();
    std::uint64_t version = json::parse(list.reply_for(std::nullopt, before)).at("version");
    if (through_change_set) {
        // Editing a title leaves the order alone. The later reply must not list `p` again, because
        // the page already has this edit.
        before.edit(at(before, "p")).title = "touched";
        json step = json::parse(list.reply_for(version, before));
        ASSERT_EQ(ids_in(step.at("changed")), std::vector<std::string>{"p"});
        version = step.at("version");
    }

    MemoList after = before;
    c.change(after);
    // Puts the edited copy in canonical order and numbering before it is handed over.
    order_memos(after);
    json reply = json::parse(list.reply_for(version, after));

    EXPECT_FALSE(reply.contains("memos"));
    EXPECT_EQ(reply.at("base"), version);
    EXPECT_GT(reply.at("version").get<std::uint64_t>(), version);
    EXPECT_EQ(reply.at("renumbered"), true);
    EXPECT_EQ(ids_in(reply.at("changed")), c.changed);
    EXPECT_EQ(ids_in(reply.at("removed")), c.removed);
    EXPECT_EQ(reply.contains("order"), c.ordered);
    if (c.ordered) {
        // The order names the whole list, pinned memos included, not just those that moved.
        EXPECT_EQ(ids_in(reply.at("order")), ids_of(after));
    }
    for (const json& record : reply.at("changed")) {
        // A changed memo travels as a complete record, equal to the one a whole list would hold.
        EXPECT_EQ(record, json::parse(to_reply_text(after[at(after, record.at("id").get<std::string>())])));
    }
}

TEST(PageList, HandsOnlyWhatChangedSinceTheVersionThePageHolds)
{
    // Number changes that follow from a new place are not reported as changed memos. Deleting `a`
    // shifts b, c and d from 1, 2, 3 to 0, 1, 2, yet `changed` stays empty, and no order is sent
    // since the rest keep their sequence. The added `e` has -1, sorts before `a` and so brings a
    // new order.
    const ChangeCase cases[] = {
        {"copy", [](MemoList& m) {
             Memo& b = m.edit(at(m, "b"));
             b.use_count += 1;
             b.updated_at = Timestamp{1'800'000'000, 1};
         }, {"b"}, {}, false},
        {"edit", [](MemoList& m) { m.edit(at(m, "c")).title = "retitled"; }, {"c"}, {}, false},
        // Every unpinned memo is renumbered, but only the order travels.
        {"reorder", [](MemoList& m) { m.edit(at(m, "d")).sort_order = -1; }, {}, {}, true},
        {"delete", [](MemoList& m) { m.erase_if([](const Memo& memo) { return memo.id == "a"; }); }, {}, {"a"}, false},
        {"add", [](MemoList& m) { m.push_back(make_memo("e", false, -1)); }, {"e"}, {}, true},
        {"pin", [](MemoList& m) { m.edit(at(m, "c")).pinned = true; }, {"c"}, {}, true},
    };
    for (const ChangeCase& c : cases) {
        for (bool through_change_set : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (through_change_set ? " after a change set" : " after the whole list"));
            check_change(c, through_change_set);
        }
    }
}

TEST(PageList, ListsNumberedOtherwiseCarryEveryChangedNumber)
{
    // 5 and 9 do not count from 0, and order_memos is not called here. The page could not derive
    // such numbers from places, so `b` going from 9 to 7 must travel as a changed record although
    // it stays second.
    MemoList before{make_memo("a", false, 5), make_memo("b", false, 9)};
    MemoList after{make_memo("a", false, 5), make_memo("b", false, 7)};
    PageList list;
    const std::uint64_t version = json::parse(list.reply_for(std::nullopt, before)).at("version");
    json reply = json::parse(list.reply_for(version, after));
    EXPECT_EQ(reply.at("renumbered"), false);
    EXPECT_EQ(ids_in(reply.at("changed")), std::vector<std::string>{"b"});
}

TEST(PageList, APageWithoutTheListHandedLastGetsTheWholeList)
{
    PageList list;
    const std::uint64_t version = json::parse(list.reply_for(std::nullopt, board())).at("version");
    MemoList after = board();
    after.edit(at(after, "a")).title = "changed";

    // A version the host did not hand last (a gap), and no version at all.
    using Held = std::optional<std::uint64_t>;
    // A change set only makes sense on top of the list it was computed from, so neither page can
    // be given one.
    for (Held held : {Held{version + 1}, Held{}}) {
        json reply = json::parse(list.reply_for(held, after));
        EXPECT_FALSE(reply.contains("base"));
        EXPECT_EQ(reply.at("memos"), json::parse(to_reply_text(after)));
        EXPECT_GT(reply.at("version").get<std::uint64_t>(), version);
    }
}

TEST(PageList, ACallMadeWhileAnotherWasInFlightStartsFromTheOthersReply)
{
    PageList list;
    const std::uint64_t version = json::parse(list.reply_for(std::nullopt, board())).at("version");
    MemoList first = board();
    first.edit(at(first, "a")).title = "first";
    // Built on `first`, so it holds both edits, as a second command running after the first would
    // leave it.
    MemoList second = first;
    second.edit(at(second, "b")).title = "second";

    // Both calls were made holding `version`; the first reply reaches the page first.
    json one = json::parse(list.reply_for(version, first));
    json two = json::parse(list.reply_for(version, second));
    // The call sent the older `version`, but the reply builds on the first reply. The page must
    // therefore apply the replies in the order they were made; the edit of `a` is not sent again.
    EXPECT_EQ(two.at("base"), one.at("version"));
    EXPECT_EQ(ids_in(two.at("changed")), std::vector<std::string>{"b"});
}

// Changes are matched by id, and with an id used twice a change set could not say which memo it
// means.
TEST(PageList, AListWithAnIdTwiceGoesWhole)
{
    // Each list is handed whole, then unchanged (a change set where the ids
    // allow one), then changed: the changed list must go whole.
    struct Case {
        const char* name;
        MemoList handed;
        std::function<void(MemoList&)> change;
    };
    // The repeated id turns up at a different point in each case: in the list handed before, on a
    // memo that was kept, between two edited memos, and among the new ones.
    const Case cases[] = {
        {"handed with an id twice",
         MemoList{make_memo("a", false, 0), make_memo("a", false, 1), make_memo("b", false, 2)},
         [](MemoList& m) { m.edit(1).title = "changed"; }},
        {"a kept id twice", board(), [](MemoList& m) { m.edit(at(m, "b")).id = "a"; }},
        {"two changed memos with one id", board(), [](MemoList& m) {
             m.edit(at(m, "b")).title = "changed";
             m.edit(at(m, "c")).id = "b";
         }},
        {"a new id twice", board(), [](MemoList& m) {
             m.push_back(make_memo("e", false, 9));
             m.push_back(make_memo("e", false, 10));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageList list;
        std::uint64_t version = json::parse(list.reply_for(std::nullopt, c.handed)).at("version");
        MemoList held = c.handed;
        json step = json::parse(list.reply_for(version, held));
        // The next call must carry the version of this latest reply, whichever form the reply
        // took.
        version = step.at("version");
        MemoList after = held;
        c.change(after);
        json reply = json::parse(list.reply_for(version, after));
        // `at` throws when `memos` is missing, so a change set fails the test here. The list is
        // not reordered first and must come back just as it was given.
        EXPECT_EQ(reply.at("memos"), json::parse(to_reply_text(after)));
    }
}

TEST(PageList, AnUnchangedListKeepsItsVersion)
{
    PageList list;
    const std::uint64_t version = json::parse(list.reply_for(std::nullopt, board())).at("version");
    // A second board() call gives an equal but separate list, so being unchanged has to be judged
    // by content. The empty arrays are still present in the reply, while `order` is left out.
    json reply = json::parse(list.reply_for(version, board()));
    EXPECT_EQ(reply.at("base"), version);
    EXPECT_EQ(reply.at("version"), version);
    EXPECT_EQ(reply.at("changed"), json::array());
    EXPECT_EQ(reply.at("removed"), json::array());
    EXPECT_FALSE(reply.contains("order"));
}

}  // namespace
}  // namespace norvane::testing
