#pragma once

#include <array>
#include <cstdint>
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

using MemoList = std::vector<Memo>;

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
// from 0 within each group.
void order_memos(MemoList& memos);

}  // namespace norvane
