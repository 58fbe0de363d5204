#pragma once

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "store/memo.h"

// The store writer as it was before each memo kept its written forms: every
// text written afresh from the memos. Tests compare the writer with it.

namespace norvane::reference {

namespace detail {

// The most bytes one byte of a text can take once escaped ("\u001f").
constexpr std::size_t k_escape_growth = 6;

// The most bytes a memo takes besides its escaped texts: the members around
// them, two timestamps, two integers, two booleans and what separates memos.
constexpr std::size_t k_memo_frame_bound = 512;

// How many memos ahead the writer asks for texts to be brought into the cache.
[[maybe_unused]] constexpr std::size_t k_prefetch_distance = 4;

// The escaped text of a JSON string, without its quotation marks, written at
// `out`, which has room for k_escape_growth bytes for every byte of `text`;
// returns the end of what was written.
char* write_string_body(char* out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t pos = 0;
    for (;;) {
        // Bytes that need no escape are copied in runs; this loop carries
        // every store write and every reply.
        const std::size_t end = utf8::plain_run(text, pos);
        std::memcpy(out, text.data() + pos, end - pos);
        out += end - pos;
        pos = end;
        if (pos == text.size()) return out;
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            // Texts reach the store only through readers that check UTF-8; should a
            // stray byte get through anyway, it is written as U+FFFD so that the
            // file stays readable rather than locking the user out of every memo.
            std::memcpy(out, "\xEF\xBF\xBD", 3);
            out += 3;
            pos += utf8::decode(text, pos).length;
            continue;
        }
        ++pos;
        *out++ = '\\';
        switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\t': *out++ = 't'; break;
        case '\n': *out++ = 'n'; break;
        case '\f': *out++ = 'f'; break;
        case '\r': *out++ = 'r'; break;
        default:
            std::memcpy(out, "u00", 3);
            out[3] = hex[c >> 4];
            out[4] = hex[c & 0xF];
            out += 5;
        }
    }
}

enum class Layout { Indented, Compact };

// What stands between the values of a memo object, in both layouts: each
// piece is copied whole, since this runs for every member of every memo.
struct MemberGlue {
    std::string_view open, id, title, content, color, completed, use_count, pinned, sort_order, created_at,
        updated_at;
};

constexpr MemberGlue k_indented_glue = {
    "{\n    \"id\": \"",
    "\",\n    \"title\": \"",
    "\",\n    \"content\": \"",
    "\",\n    \"color\": \"",
    "\",\n    \"completed\": ",
    ",\n    \"use_count\": ",
    ",\n    \"pinned\": ",
    ",\n    \"sort_order\": ",
    ",\n    \"created_at\": \"",
    "\",\n    \"updated_at\": \"",
    "\"\n  }",
};

constexpr MemberGlue k_compact_glue = {
    "{\"id\":\"",
    "\",\"title\":\"",
    "\",\"content\":\"",
    "\",\"color\":\"",
    "\",\"completed\":",
    ",\"use_count\":",
    ",\"pinned\":",
    ",\"sort_order\":",
    ",\"created_at\":\"",
    "\",\"updated_at\":\"",
    "\"}",
};

char* put(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

char* put_bool(char* out, bool value)
{
    return value ? put(out, "true") : put(out, "false");
}

template <class Integer>
char* put_integer(char* out, Integer value)
{
    return std::to_chars(out, out + 24, value).ptr;
}

// Room for `memo` in the worst case, every text byte escaped to six.
std::size_t memo_bound(const Memo& memo)
{
    return (memo.id.size() + memo.title.size() + memo.content.size() + memo.color.size()) * k_escape_growth +
           k_memo_frame_bound;
}

// Writes `memo` at `out`, which has room for memo_bound(memo) bytes; `stamp`
// is a buffer for the timestamp texts, kept from memo to memo.
template <Layout layout>
char* write_memo(char* out, const Memo& memo, std::string& stamp)
{
    constexpr const MemberGlue& glue = layout == Layout::Indented ? k_indented_glue : k_compact_glue;
    // The glue carries the quotation marks around the texts; timestamp texts
    // hold nothing that needs an escape.
    out = put(out, glue.open);
    out = write_string_body(out, memo.id);
    out = put(out, glue.id);
    out = write_string_body(out, memo.title);
    out = put(out, glue.title);
    out = write_string_body(out, memo.content);
    out = put(out, glue.content);
    out = write_string_body(out, memo.color);
    out = put(out, glue.color);
    out = put_bool(out, memo.completed);
    out = put(out, glue.completed);
    out = put_integer(out, memo.use_count);
    out = put(out, glue.use_count);
    out = put_bool(out, memo.pinned);
    out = put(out, glue.pinned);
    out = put_integer(out, memo.sort_order);
    out = put(out, glue.sort_order);
    stamp.clear();
    memo.created_at.append_rfc3339(stamp);
    out = put(out, stamp);
    out = put(out, glue.created_at);
    stamp.clear();
    memo.updated_at.append_rfc3339(stamp);
    out = put(out, stamp);
    out = put(out, glue.updated_at);
    return out;
}

// The text of `memos` (or of one memo) built in one string: the text is
// written through a pointer into room made ahead for each memo, and cut to
// what was written at the end.
template <Layout layout>
std::string write_memos(const Memo* memos, std::size_t count, bool as_list)
{
    if (as_list && count == 0) return "[]";
    // One allocation for the whole text in all but texts full of escapes: the
    // texts plus the members around them, and room for the widest memo.
    std::size_t estimate = 2;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Memo& memo = memos[i];
        estimate += memo.id.size() + memo.title.size() + memo.content.size() + memo.color.size() + 320;
        widest = std::max(widest, memo_bound(memo));
    }
    std::string out;
    out.reserve(estimate + widest);
    std::string stamp;
    stamp.reserve(64);
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
#if defined(__GNUC__)
        // The texts of a list that was copied lie all over the heap; asking
        // for those of a later memo now hides most of the wait for memory.
        if (i + k_prefetch_distance < count) {
            const Memo& later = memos[i + k_prefetch_distance];
            __builtin_prefetch(later.id.data());
            __builtin_prefetch(later.title.data());
            __builtin_prefetch(later.content.data());
        }
#endif
        const std::size_t room = used + memo_bound(memos[i]);
        if (out.size() < room) out.resize(room);
        char* p = out.data() + used;
        if (as_list) *p++ = i == 0 ? '[' : ',';
        if (as_list && layout == Layout::Indented) p = put(p, "\n  ");
        p = write_memo<layout>(p, memos[i], stamp);
        used = static_cast<std::size_t>(p - out.data());
    }
    out.resize(used);
    if (as_list && layout == Layout::Indented) out += '\n';
    if (as_list) out += ']';
    return out;
}

}  // namespace detail

inline std::string to_file_text(const std::vector<Memo>& memos)
{
    return detail::write_memos<detail::Layout::Indented>(memos.data(), memos.size(), true);
}

inline std::string to_reply_text(const std::vector<Memo>& memos)
{
    return detail::write_memos<detail::Layout::Compact>(memos.data(), memos.size(), true);
}

inline std::string to_reply_text(const Memo& memo)
{
    return detail::write_memos<detail::Layout::Compact>(&memo, 1, false);
}

}  // namespace norvane::reference
