#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "store/memo.h"

namespace norvane::test {

// The list that the crash writer commits as its `sequence`-th change: a
// different length, content and order each time, every memo carrying the
// sequence number in its use_count so a file tells which change it holds.
inline MemoList crash_list(std::uint64_t sequence)
{
    std::mt19937_64 random(sequence);
    MemoList memos;
    const auto count = 1 + random() % 40;
    for (std::uint64_t i = 0; i < count; ++i) {
        Memo memo;
        memo.id = "memo-" + std::to_string(sequence) + "-" + std::to_string(i);
        memo.title = "제목 " + std::to_string(i);
        memo.content = std::string(random() % 3000, static_cast<char>('a' + random() % 26)) + "\n끝 " +
                       std::to_string(sequence);
        memo.color = std::string(k_color_ids[random() % k_color_ids.size()]);
        memo.completed = random() % 2 == 0;
        memo.use_count = sequence;
        memo.pinned = random() % 4 == 0;
        memo.sort_order = static_cast<std::int64_t>(random() % 11) - 5;
        memo.created_at = Timestamp{1'700'000'000 + static_cast<std::int64_t>(random() % 1'000'000),
                                    static_cast<std::uint32_t>(random() % 1'000'000'000)};
        memo.updated_at = memo.created_at;
        memos.push_back(std::move(memo));
    }
    order_memos(memos);
    return memos;
}

}  // namespace norvane::test
