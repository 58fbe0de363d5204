/*
 * Checks a memo list against a plain vector put through the same random changes, and its file and
 * reply texts against the reference writer. One seeded generator supplies both the memos and the
 * choice of change, so a failing seed and step can be run again. Each step works on a copy,
 * compares list, texts and file image, and confirms that the source list did not move before the
 * copy is kept or dropped. Two smaller tests look at what copies share and at when a written list
 * would read back unchanged.
 */
#include "store/memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference_writer.h"
#include "store/memo_json.h"

namespace norvane {
namespace {

// Lists changed step by step the way commands change them: a copy is taken,
// changed and then either kept or dropped. After every step both lists must
// hold what a plain vector changed the same way holds, and their texts must be
// those that the writer of whole lists makes from those memos.
class RandomLists {
public:
    explicit RandomLists(std::uint64_t seed) : m_random(seed) {}

    // Gives 0 to n - 1. Zero is answered without a draw, because a remainder by zero is undefined.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : m_random() % n; }

    std::string text()
    {
        // The pieces mix bytes that JSON must escape, characters of one to four bytes, and bytes
        // that are not UTF-8: a lone FF, a three-byte character cut after two bytes, and an
        // encoded surrogate.
        static const std::vector<std::string> pieces = {
            "a", "Z", " ", "\"", "\\", "/", "\n", "\r\n", "\t", "\x01", "\x1f", "\x7f", "한", "국어", "é", "😀",
            "\u3000", "xxxxxxxxxxxxxxxxx", "0123456789abcdef", "\xff", "\xe2\x82", "\xed\xa0\x80"};
        std::string out;
        // Zero to seven pieces, so empty texts come up too.
        for (std::size_t n = below(8); n > 0; --n) out += pieces[below(pieces.size())];
        return out;
    }

    Timestamp time()
    {
        // The seconds take just 1000 values and about a quarter of the times have no fraction, so
        // ties and whole seconds occur. Braces evaluate left to right, which keeps the order of
        // draws fixed for a seed.
        return Timestamp{1'600'000'000 + static_cast<std::int64_t>(below(1000)),
                         static_cast<std::uint32_t>(below(4) == 0 ? 0 : below(1'000'000'000))};
    }

    Memo memo()
    {
        // The last two are not among the ten ids, so some lists do not read back as written.
        static const std::vector<std::string> colors = {"amber", "gold", "sky", "ink", "Purple", ""};
        Memo memo;
        memo.id = "id-" + std::to_string(m_next_id++) + (below(5) == 0 ? text() : "");
        memo.title = text();
        memo.content = text();
        memo.color = colors[below(colors.size())];
        memo.completed = below(4) != 0;
        // The largest 64-bit unsigned value has twenty digits, the longest text a count can take.
        memo.use_count = below(3) == 0 ? 18446744073709551615u : below(100);
        memo.pinned = below(3) == 0;
        // From -5 to 14: negative values occur, and the narrow range makes ties that the later
        // sort keys must break.
        memo.sort_order = static_cast<std::int64_t>(below(20)) - 5;
        memo.created_at = time();
        memo.updated_at = below(2) == 0 ? memo.created_at : time();
        return memo;
    }

    // Changes one field of `memo`.
    void change(Memo& memo)
    {
        // A draw of 8 lands in the default branch. The new value can equal the old one, so a
        // change may leave the memo as it was.
        switch (below(9)) {
        case 0: memo.title = text(); break;
        case 1: memo.content = text(); break;
        case 2: memo.color = below(2) == 0 ? "rose" : "lime"; break;
        case 3: memo.completed = !memo.completed; break;
        case 4: memo.use_count += 1; break;
        case 5: memo.pinned = !memo.pinned; break;
        case 6: memo.sort_order = static_cast<std::int64_t>(below(30)) - 10; break;
        case 7: memo.created_at = time(); break;
        default: memo.updated_at = time(); break;
        }
    }

private:
    std::mt19937_64 m_random;
    std::size_t m_next_id = 0;
};

// The canonical order on a plain vector, as the rules state it.
void order_plainly(std::vector<Memo>& memos)
{
    // The sort must be stable: memos equal in all four keys keep their places, and an unstable
    // sort could differ from the list under test.
    std::stable_sort(memos.begin(), memos.end(), [](const Memo& a, const Memo& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
        if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
        return a.created_at > b.created_at;
    });
    std::int64_t pinned = 0;
    std::int64_t unpinned = 0;
    // Each group counts from zero, so pinned, pinned, unpinned get 0, 1, 0.
    for (Memo& memo : memos) memo.sort_order = memo.pinned ? pinned++ : unpinned++;
}

void expect_holds(const MemoList& list, const std::vector<Memo>& want)
{
    // A failed assertion leaves this helper but not the calling test; it skips the text
    // comparisons, which would only repeat the difference.
    ASSERT_EQ(std::vector<Memo>(list.begin(), list.end()), want);
    EXPECT_EQ(to_file_text(list), reference::to_file_text(want));
    EXPECT_EQ(to_reply_text(list), reference::to_reply_text(want));
}

// Also a file image, brought each step to the list a writer would write: the
// copy, whether or not it is then kept, so that the next step's list may
// differ from the image's in runs of every shape (a grown or shrunk tail, a
// shuffle, an emptied list).
TEST(MemoList, TextsAreThoseOfTheWholeListWriterThroughRandomChanges)
{
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomLists random(seed);
        FileImage image;
        MemoList list;
        std::vector<Memo> plain;
        for (std::size_t n = random.below(25); n > 0; --n) {
            Memo memo = random.memo();
            list.push_back(memo);
            plain.push_back(memo);
        }
        expect_holds(list, plain);
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            MemoList copy = list;
            std::vector<Memo> plain_copy = plain;
            switch (random.below(6)) {
            case 0:
            case 1:
                if (!copy.empty()) {
                    const std::size_t i = random.below(copy.size());
                    random.change(copy.edit(i));
                    // The changed memo is copied from the list, because a second call of change
                    // would draw other values.
                    plain_copy[i] = copy[i];
                }
                break;
            case 2: {
                Memo memo = random.memo();
                copy.push_back(memo);
                plain_copy.push_back(memo);
                break;
            }
            case 3: {
                // A prefix such as "id-1" also matches "id-10" to "id-19", so one step can erase
                // several memos, or none.
                const std::string prefix = "id-" + std::to_string(random.below(10));
                auto doomed = [&prefix](const Memo& memo) { return memo.id.starts_with(prefix); };
                copy.erase_if(doomed);
                std::erase_if(plain_copy, doomed);
                break;
            }
            case 4: {
                std::vector<std::size_t> positions(copy.size());
                for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
                // The shuffle has its own generator seeded with the step, so it takes no draws
                // from `random`.
                std::shuffle(positions.begin(), positions.end(), std::mt19937(static_cast<unsigned>(step)));
                copy.rearrange(positions);
                std::vector<Memo> arranged;
                // Place k receives the memo that stood at positions[k]: with positions 2, 0, 1 the
                // list a, b, c becomes c, a, b.
                for (std::size_t i : positions) arranged.push_back(plain_copy[i]);
                plain_copy = arranged;
                break;
            }
            default:
                break;
            }
            order_memos(copy);
            order_plainly(plain_copy);
            expect_holds(copy, plain_copy);
            image.update(copy);
            EXPECT_EQ(image.text(), reference::to_file_text(plain_copy));
            EXPECT_EQ(image.reads_back_as_written(), reads_back_as_written(copy));
            // Whatever the copy went through, the list it was taken from is untouched.
            expect_holds(list, plain);
            if (random.below(3) != 0) {
                list = copy;
                plain = plain_copy;
            }
        }
    }
}

Memo make(std::string id, std::string title, std::string content, std::string color = "amber")
{
    Memo memo;
    memo.id = std::move(id);
    memo.title = std::move(title);
    memo.content = std::move(content);
    memo.color = std::move(color);
    return memo;
}

TEST(MemoList, CopiesShareUnchangedMemosWithTheirTexts)
{
    MemoList list = {make("a", "", "A"), make("b", "", "B"), make("c", "", "C")};
    // Making the text before the copy is taken gives the entries their kept texts, which the
    // checks on texts() below rely on.
    const std::string before = to_file_text(list);
    MemoList copy = list;
    copy.edit(1).title = "changed";
    // Addresses are compared, not values, since an equal but separate entry would not show
    // sharing.
    EXPECT_EQ(&copy.entry(0), &list.entry(0));
    EXPECT_EQ(&copy.entry(2), &list.entry(2));
    EXPECT_NE(&copy.entry(1), &list.entry(1));
    EXPECT_NE(copy.entry(0).texts(), nullptr);
    EXPECT_EQ(copy.entry(1).texts(), nullptr);
    EXPECT_EQ(list[1].title, "");
    EXPECT_EQ(to_file_text(list), before);
    EXPECT_NE(to_file_text(copy), before);
}

TEST(MemoList, ReadsBackAsWrittenOnlyWhenTheFileWouldReadAsTheList)
{
    struct Case {
        const char* name;
        Memo memo;
        bool want;
    };
    const std::vector<Case> cases = {
        {"plain memo", make("a", "t", "c", "ink"), true},
        {"blank title", make("a", " \u3000", "c"), false},
        {"colour not one of the ten", make("a", "t", "c", "Amber"), false},
        {"stray byte in the content", make("a", "t", "c\xff"), false},
        {"stray byte in the id", make("a\xc3", "t", "c"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first memo reads back unchanged, so a false answer has to come from the second;
        // looking at the first alone would not do.
        const MemoList list = {make("z", "z", "z"), c.memo};
        EXPECT_EQ(reads_back_as_written(list), c.want);
    }
    EXPECT_TRUE(reads_back_as_written(MemoList{}));
}

}  // namespace
}  // namespace norvane
