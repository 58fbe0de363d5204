#include "store/memo_json.h"

#include <algorithm>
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
// for writing only the memos it changed; the file is written from a FileImage
// patched with the changed memos' forms (or from the pieces themselves), and
// the reply is one copy of them.

namespace {

constexpr std::string_view k_empty_list = "[]";
constexpr std::string_view k_file_open = "[\n  ";
constexpr std::string_view k_file_between = ",\n  ";
constexpr std::string_view k_file_close = "\n]";
// A memo's place in the text does not depend on whether it comes first.
static_assert(k_file_open.size() == k_file_between.size());

// What stands before the memo at `i` in the file's text.
constexpr std::string_view separator_before(std::size_t i)
{
    return i == 0 ? k_file_open : k_file_between;
}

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
        result.pieces.push_back(separator_before(i));
        result.pieces.push_back(texts.file);
        result.size += texts.file.size();
        if (!texts.reads_back_as_is) ++result.unreadable;
    }
    result.pieces.push_back(k_file_close);
    result.size += k_file_open.size() + (memos.size() - 1) * k_file_between.size() + k_file_close.size();
    return result;
}

void FileImage::rebuild(const MemoList& memos)
{
    const FilePieces file = file_text_pieces(memos);
    // Room to grow, so that a memo that becomes longer moves what follows it
    // instead of the whole text moving to a larger block.
    m_text.clear();
    m_text.reserve(file.size + file.size / 8);
    m_ends.clear();
    m_ends.reserve(memos.size());
    m_unreadable = file.unreadable;
    for (std::size_t i = 0; i < file.pieces.size(); ++i) {
        m_text.append(file.pieces[i]);
        // Every memo's text is the piece after its opening or separator.
        if (i % 2 == 1) m_ends.push_back(m_text.size());
    }
    m_memos = memos;
}

void FileImage::update(const MemoList& memos)
{
    // Until the text is whole again the image holds no list, so that one
    // left halfway (no memory for a longer text) is built anew next time.
    MemoList old;
    old.swap(m_memos);
    // "[]" has no memo to keep.
    if (old.empty() || memos.empty()) return rebuild(memos);

    // Runs of places whose memo is not the one the text holds there: a memo
    // shared with the list of the text is the same memo unchanged, since a
    // shared memo is copied before it changes. A list that grew or shrank
    // also ends in a run that replaces what lies past the shorter one.
    struct Run {
        std::size_t from;
        std::size_t old_to;
        std::size_t new_to;
    };
    // Past this many, one pass over the whole text is quicker than moving
    // what follows each run.
    constexpr std::size_t k_most_runs = 16;
    std::vector<Run> runs;
    const std::size_t common = std::min(old.size(), memos.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (&old.entry(i) == &memos.entry(i)) continue;
        if (!runs.empty() && runs.back().old_to == i) {
            runs.back().old_to = runs.back().new_to = i + 1;
        } else if (runs.size() == k_most_runs) {
            return rebuild(memos);
        } else {
            runs.push_back({i, i + 1, i + 1});
        }
    }
    if (old.size() != memos.size()) {
        if (runs.empty() || runs.back().old_to != common) runs.push_back({common, common, common});
        runs.back().old_to = old.size();
        runs.back().new_to = memos.size();
    }

    // From the last run back, so that the places of the earlier ones hold.
    std::string stamp;
    std::vector<std::size_t> ends;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // A memo's part of the text is its separator (the opening for the
        // first) and its object; the run starts where the memo before it ends.
        const std::size_t begin = run->from == 0 ? 0 : m_ends[run->from - 1];
        const std::size_t old_end = run->old_to == run->from ? begin : m_ends[run->old_to - 1];
        ends.clear();
        std::size_t at = begin;
        for (std::size_t i = run->from; i < run->new_to; ++i) {
            const detail::MemoTexts& texts = texts_of(memos, i, stamp);
            at += k_file_between.size() + texts.file.size();
            ends.push_back(at);
            if (!texts.reads_back_as_is) ++m_unreadable;
        }
        for (std::size_t i = run->from; i < run->old_to; ++i) {
            if (!texts_of(old, i, stamp).reads_back_as_is) --m_unreadable;
        }

        // Move what follows, then write the run's memos over their place.
        const std::size_t new_end = at;
        const std::size_t tail = m_text.size() - old_end;
        if (new_end > old_end) m_text.resize(m_text.size() + (new_end - old_end));
        std::memmove(m_text.data() + new_end, m_text.data() + old_end, tail);
        if (new_end < old_end) m_text.resize(new_end + tail);
        char* out = m_text.data() + begin;
        for (std::size_t i = run->from; i < run->new_to; ++i) {
            const std::string_view separator = separator_before(i);
            std::memcpy(out, separator.data(), separator.size());
            out += separator.size();
            const std::string& file = texts_of(memos, i, stamp).file;
            std::memcpy(out, file.data(), file.size());
            out += file.size();
        }

        const auto shift = static_cast<std::ptrdiff_t>(new_end) - static_cast<std::ptrdiff_t>(old_end);
        if (shift != 0) {
            for (std::size_t k = run->old_to; k < m_ends.size(); ++k) {
                m_ends[k] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_ends[k]) + shift);
            }
        }
        const auto first = m_ends.begin() + static_cast<std::ptrdiff_t>(run->from);
        if (run->old_to == run->new_to) {
            std::copy(ends.begin(), ends.end(), first);
        } else {
            m_ends.insert(m_ends.erase(first, first + static_cast<std::ptrdiff_t>(run->old_to - run->from)),
                          ends.begin(), ends.end());
        }
    }
    m_memos = memos;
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
    FileText result{{}, file.reads_back_as_written()};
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
