#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/timestamp.h"

namespace norvane {

// One memo. Field order is the order of the JSON members.
struct Memo {
    std::string id;
    std::string title;
    std::string content;
    std::string color = "amber";
    bool completed = true;
    std::uint64_t use_count = 0;
    bool pinned = false;
    std::int64_t sort_order = 0;
    Timestamp created_at;
    Timestamp updated_at;

    bool operator==(const Memo&) const = default;
};

namespace detail {

// A memo's written forms, made once and kept until the memo changes.
struct MemoTexts {
    std::string file;   // the memo object as the store file holds it, without what separates memos
    std::string reply;  // the same object in the compact reply form
    // Whether the file text reads back as this very memo: its texts are valid
    // UTF-8, its title is not blank and its colour is one of the ten.
    bool reads_back_as_is;
};

// One memo of a list, shared by the lists that hold it until one of them
// changes it. The written forms are filled in by the writer on first use.
class MemoEntry {
public:
    explicit MemoEntry(Memo memo) : m_memo(std::move(memo)) {}
    MemoEntry(const MemoEntry&) = delete;
    MemoEntry& operator=(const MemoEntry&) = delete;
    ~MemoEntry() { delete m_texts.load(std::memory_order_relaxed); }

    const Memo& memo() const { return m_memo; }
    // Only for an entry that no other list shares: forgets the written forms.
    Memo& memo_to_change()
    {
        delete m_texts.exchange(nullptr, std::memory_order_acq_rel);
        return m_memo;
    }

    // The written forms, or null when they have not been made yet.
    const MemoTexts* texts() const { return m_texts.load(std::memory_order_acquire); }
    // Keeps `texts` unless another thread kept its own first; returns the kept one.
    const MemoTexts* keep_texts(std::unique_ptr<MemoTexts> texts) const;

private:
    Memo m_memo;
    mutable std::atomic<const MemoTexts*> m_texts{nullptr};
};

}  // namespace detail

// An ordered list of memos that is cheap to copy: a copy shares the whole
// list until one side changes it, then still shares every memo it does not
// change, and each memo keeps its written forms until it changes. Every access reads; only `edit()` hands out a memo to change,
// made private to this list first.
class MemoList {
    using Entries = std::vector<std::shared_ptr<detail::MemoEntry>>;

public:
    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Memo;
        using difference_type = std::ptrdiff_t;
        using pointer = const Memo*;
        using reference = const Memo&;

        const_iterator() = default;
        explicit const_iterator(Entries::const_iterator at) : m_at(at) {}

        reference operator*() const { return (*m_at)->memo(); }
        pointer operator->() const { return &(*m_at)->memo(); }
        reference operator[](difference_type n) const { return m_at[n]->memo(); }
        const_iterator& operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { auto old = *this; ++m_at; return old; }
        const_iterator& operator--() { --m_at; return *this; }
        const_iterator operator--(int) { auto old = *this; --m_at; return old; }
        const_iterator& operator+=(difference_type n) { m_at += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        Entries::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = Memo;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const Memo&;
    using const_reference = const Memo&;

    MemoList() = default;
    MemoList(std::initializer_list<Memo> memos);

    std::size_t size() const { return m_entries ? m_entries->size() : 0; }
    bool empty() const { return size() == 0; }
    void reserve(std::size_t count) { own().reserve(count); }
    void clear() { m_entries.reset(); }
    void swap(MemoList& other) noexcept { m_entries.swap(other.m_entries); }

    const Memo& operator[](std::size_t i) const { return (*m_entries)[i]->memo(); }
    const Memo& front() const { return m_entries->front()->memo(); }
    const Memo& back() const { return m_entries->back()->memo(); }
    const_iterator begin() const { return const_iterator(view().begin()); }
    const_iterator end() const { return const_iterator(view().end()); }

    // The memo at `i` to change: copied first when another list shares it, and
    // its written forms forgotten.
    Memo& edit(std::size_t i);

    void push_back(Memo memo);

    // Removes the memos for which `doomed` holds; the others keep their order.
    template <class Predicate>
    std::size_t erase_if(Predicate doomed)
    {
        if (empty()) return 0;
        return std::erase_if(own(), [&doomed](const auto& entry) { return doomed(entry->memo()); });
    }

    // Puts the memos in the order of `positions`, which lists each index of
    // the list once; the memos themselves are not copied.
    void rearrange(const std::vector<std::size_t>& positions);

    // Sorts stably by `before`, moving the memos without copying them.
    template <class Before>
    void stable_sort(Before before)
    {
        Entries& entries = own();
        std::stable_sort(entries.begin(), entries.end(),
                         [&before](const auto& a, const auto& b) { return before(a->memo(), b->memo()); });
    }

    // The shared memo at `i` with its written forms, for the writer.
    const detail::MemoEntry& entry(std::size_t i) const { return *(*m_entries)[i]; }

    bool operator==(const MemoList& other) const;

private:
    const Entries& view() const;
    // The entries to change, copied first when another list shares them.
    Entries& own();

    // Shared by copies of the list until one of them changes; null when empty.
    std::shared_ptr<Entries> m_entries;
};

inline constexpr std::string_view k_default_color = "amber";
inline constexpr std::array<std::string_view, 10> k_color_ids = {
    "amber", "gold", "sky", "emerald", "violet", "rose", "orange", "lime", "slate", "ink"};

// The colour id itself when it is one of the ten exactly, else "amber".
std::string normalize_color(std::string_view color);

// Removes leading and trailing Unicode White_Space characters (25 code points).
std::string_view trim_white_space(std::string_view text);

// The first non-blank line of `content`, trimmed and cut to 28 scalar values,
// or "제목 없음" when there is none.
std::string fallback_title(std::string_view content);

// Sorts into the canonical order (pinned first, sort_order ascending, then
// updated_at and created_at newest first, stable) and renumbers sort_order
// from 0 within each group. Memos already in place with the right number are
// left as they are, shared and with their written forms.
void order_memos(MemoList& memos);

// Adds `records` to `memos` (in canonical order), each at the place its
// sort_order gives within its group (pinned or not; past the end means last),
// in ascending sort_order so that each earlier record already stands where it
// belongs; the memos from each place on move one place down. The list is then
// renumbered by place, so that the canonical order keeps them there.
void place_by_sort_order(MemoList& memos, std::vector<Memo> records);

}  // namespace norvane
