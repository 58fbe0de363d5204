#include "store/memo_json.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "platform/utf8.h"

// The writer of the store file's text and of the reply text.

namespace norvane {

namespace {

// The most bytes one byte of a text can take once escaped ("\u001f").
constexpr std::size_t k_escape_growth = 6;

// The most bytes a memo takes besides its escaped texts: the members around
// them, two timestamps, two integers, two booleans and what separates memos.
constexpr std::size_t k_memo_frame_bound = 512;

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

// One memo's object in `layout`, built in one string through a pointer into
// room made ahead and cut to what was written.
template <Layout layout>
std::string write_object(const Memo& memo, std::string& stamp)
{
    std::string out;
    out.resize(memo_bound(memo));
    char* end = write_memo<layout>(out.data(), memo, stamp);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

bool reads_back_as_is(const Memo& memo)
{
    return utf8::is_valid(memo.id) && utf8::is_valid(memo.title) && utf8::is_valid(memo.content) &&
           utf8::is_valid(memo.color) &&
           !trim_white_space(memo.title).empty() && normalize_color(memo.color) == memo.color;
}

// The written forms of the memo at `i`, made now when the memo has none yet.
const detail::MemoTexts& texts_of(const MemoList& memos, std::size_t i, std::string& stamp)
{
    const detail::MemoEntry& entry = memos.entry(i);
    if (const detail::MemoTexts* kept = entry.texts()) return *kept;
    auto texts = std::make_unique<detail::MemoTexts>();
    texts->file = write_object<Layout::Indented>(entry.memo(), stamp);
    texts->reply = write_object<Layout::Compact>(entry.memo(), stamp);
    texts->reads_back_as_is = reads_back_as_is(entry.memo());
    return *entry.keep_texts(std::move(texts));
}

}  // namespace

// Both texts are put together from each memo's kept forms, so a command pays
// for writing only the memos it changed; the file is written from the pieces
// themselves, and the reply is one copy of them.

namespace {

constexpr std::string_view k_empty_list = "[]";
constexpr std::string_view k_file_open = "[\n  ";
constexpr std::string_view k_file_between = ",\n  ";
constexpr std::string_view k_file_close = "\n]";

}  // namespace

FilePieces file_text_pieces(const MemoList& memos)
{
    FilePieces result;
    if (memos.empty()) {
        result.pieces.push_back(k_empty_list);
        result.size = k_empty_list.size();
        return result;
    }
    std::string stamp;
    result.pieces.reserve(2 * memos.size() + 1);
    for (std::size_t i = 0; i < memos.size(); ++i) {
        const detail::MemoTexts& texts = texts_of(memos, i, stamp);
        result.pieces.push_back(i == 0 ? k_file_open : k_file_between);
        result.pieces.push_back(texts.file);
        result.size += texts.file.size();
        result.reads_back_as_written = result.reads_back_as_written && texts.reads_back_as_is;
    }
    result.pieces.push_back(k_file_close);
    result.size += k_file_open.size() + (memos.size() - 1) * k_file_between.size() + k_file_close.size();
    return result;
}

bool is_file_text_of(const MemoList& memos, std::string_view text)
{
    const FilePieces file = file_text_pieces(memos);
    if (file.size != text.size()) return false;
    std::size_t at = 0;
    for (const std::string_view piece : file.pieces) {
        if (text.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
    }
    return true;
}

FileText write_file_text(const MemoList& memos)
{
    const FilePieces file = file_text_pieces(memos);
    FileText result{{}, file.reads_back_as_written};
    result.text.reserve(file.size);
    for (const std::string_view piece : file.pieces) result.text.append(piece);
    return result;
}

std::string to_file_text(const MemoList& memos)
{
    return write_file_text(memos).text;
}

std::string to_reply_text(const MemoList& memos)
{
    if (memos.empty()) return "[]";
    std::string stamp;
    std::size_t size = 1;  // "[" and "]", and no comma before the first memo
    for (std::size_t i = 0; i < memos.size(); ++i) size += texts_of(memos, i, stamp).reply.size() + 1;
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (i > 0) out += ',';
        out += memos.entry(i).texts()->reply;
    }
    out += ']';
    return out;
}

std::string to_reply_text(const Memo& memo)
{
    std::string stamp;
    return write_object<Layout::Compact>(memo, stamp);
}

void append_json_string(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out.resize(start + text.size() * k_escape_growth + 2);
    char* at = out.data() + start;
    *at++ = '"';
    at = write_string_body(at, text);
    *at++ = '"';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

bool reads_back_as_written(const MemoList& memos)
{
    std::string stamp;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (!texts_of(memos, i, stamp).reads_back_as_is) return false;
    }
    return true;
}

}  // namespace norvane
