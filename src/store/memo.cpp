#include "store/memo.h"

#include <algorithm>

#include "platform/utf8.h"

namespace norvane {

namespace {

// The Unicode White_Space property: 25 scalar values.
bool is_white_space(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

constexpr std::string_view k_untitled = "제목 없음";
constexpr std::size_t k_fallback_title_length = 28;

}  // namespace

std::string normalize_color(std::string_view color)
{
    for (auto id : k_color_ids) {
        if (id == color) return std::string(id);
    }
    return std::string(k_default_color);
}

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto d = utf8::decode(text, begin);
        if (!d.valid || !is_white_space(d.scalar)) break;
        begin += d.length;
    }
    // Find the end of the last character that is not white space.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const auto d = utf8::decode(text, pos);
        pos += d.length;
        if (!d.valid || !is_white_space(d.scalar)) end = pos;
    }
    return text.substr(begin, end - begin);
}

std::string fallback_title(std::string_view content)
{
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t stop = content.find('\n', start);
        if (stop == std::string_view::npos) stop = content.size();
        // A carriage return before the line feed is trimmed as white space.
        const std::string_view line = trim_white_space(content.substr(start, stop - start));
        if (!line.empty()) {
            std::size_t pos = 0;
            for (std::size_t count = 0; pos < line.size() && count < k_fallback_title_length; ++count) {
                pos += utf8::decode(line, pos).length;
            }
            return std::string(line.substr(0, pos));
        }
        start = stop + 1;
    }
    return std::string(k_untitled);
}

namespace detail {

const MemoTexts* MemoEntry::keep_texts(std::unique_ptr<MemoTexts> texts) const
{
    const MemoTexts* expected = nullptr;
    if (m_texts.compare_exchange_strong(expected, texts.get(), std::memory_order_acq_rel)) return texts.release();
    return expected;
}

}  // namespace detail

MemoList::MemoList(std::initializer_list<Memo> memos)
{
    Entries& entries = own();
    entries.reserve(memos.size());
    for (const Memo& memo : memos) entries.push_back(std::make_shared<detail::MemoEntry>(memo));
}

const MemoList::Entries& MemoList::view() const
{
    static const Entries none;
    return m_entries ? *m_entries : none;
}

MemoList::Entries& MemoList::own()
{
    // A count of one means no other list holds these entries, and none can
    // start to: only this list could hand out another reference to them.
    if (!m_entries) {
        m_entries = std::make_shared<Entries>();
    } else if (m_entries.use_count() != 1) {
        m_entries = std::make_shared<Entries>(*m_entries);
    }
    return *m_entries;
}

Memo& MemoList::edit(std::size_t i)
{
    std::shared_ptr<detail::MemoEntry>& entry = own()[i];
    // The same holds for each entry.
    if (entry.use_count() != 1) entry = std::make_shared<detail::MemoEntry>(entry->memo());
    return entry->memo_to_change();
}

void MemoList::push_back(Memo memo)
{
    own().push_back(std::make_shared<detail::MemoEntry>(std::move(memo)));
}

void MemoList::rearrange(const std::vector<std::size_t>& positions)
{
    if (positions.empty()) return;
    // Entries no other list holds are moved; shared ones are copied, which
    // leaves the other lists as they were.
    const bool alone = m_entries.use_count() == 1;
    Entries& entries = *m_entries;
    auto arranged = std::make_shared<Entries>();
    arranged->reserve(positions.size());
    for (std::size_t i : positions) arranged->push_back(alone ? std::move(entries[i]) : entries[i]);
    m_entries = std::move(arranged);
}

bool MemoList::operator==(const MemoList& other) const
{
    if (size() != other.size()) return false;
    const Entries& mine = view();
    const Entries& theirs = other.view();
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i] && mine[i]->memo() != theirs[i]->memo()) return false;
    }
    return true;
}

void order_memos(MemoList& memos)
{
    const auto before = [](const Memo& a, const Memo& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
        if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
        return a.created_at > b.created_at;
    };
    // Nearly every commit hands over a list that is in order already; checking
    // costs one pass, while the stable sort would move every memo several times.
    if (!std::is_sorted(memos.begin(), memos.end(), before)) memos.stable_sort(before);
    // Only memos whose number changes are changed, so the others stay shared
    // and keep their written forms.
    const MemoList& ordered = memos;
    std::int64_t pinned = 0;
    std::int64_t unpinned = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const std::int64_t number = ordered[i].pinned ? pinned++ : unpinned++;
        if (ordered[i].sort_order != number) memos.edit(i).sort_order = number;
    }
}

void place_by_sort_order(MemoList& memos, std::vector<Memo> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Memo& a, const Memo& b) { return a.sort_order < b.sort_order; });
    // Places in each group ([0] pinned, [1] unpinned) as indices into the
    // list; the records go to its end and are moved to theirs.
    std::vector<std::size_t> groups[2];
    for (std::size_t i = 0; i < memos.size(); ++i) {
        groups[memos[i].pinned ? 0 : 1].push_back(i);
    }
    for (Memo& record : records) {
        std::vector<std::size_t>& group = groups[record.pinned ? 0 : 1];
        const auto place = static_cast<std::ptrdiff_t>(
            std::clamp<std::int64_t>(record.sort_order, 0, static_cast<std::int64_t>(group.size())));
        group.insert(group.begin() + place, memos.size());
        memos.push_back(std::move(record));
    }
    std::vector<std::size_t> positions = std::move(groups[0]);
    positions.insert(positions.end(), groups[1].begin(), groups[1].end());
    memos.rearrange(positions);
    std::int64_t place = 0;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (i > 0 && memos[i - 1].pinned && !memos[i].pinned) {
            place = 0;
        }
        if (memos[i].sort_order != place) {
            memos.edit(i).sort_order = place;
        }
        ++place;
    }
}

}  // namespace norvane
