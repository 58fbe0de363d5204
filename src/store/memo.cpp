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
    if (!std::is_sorted(memos.begin(), memos.end(), before)) {
        std::stable_sort(memos.begin(), memos.end(), before);
    }
    std::int64_t pinned = 0;
    std::int64_t unpinned = 0;
    for (Memo& memo : memos) memo.sort_order = memo.pinned ? pinned++ : unpinned++;
}

}  // namespace norvane
