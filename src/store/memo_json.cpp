#include "store/memo_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/utf8.h"

namespace norvane {

// ---------------------------------------------------------------------------
// Writing

namespace {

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

}  // namespace

std::string to_file_text(const MemoList& memos)
{
    return write_memos<Layout::Indented>(memos.data(), memos.size(), true);
}

std::string to_reply_text(const MemoList& memos)
{
    return write_memos<Layout::Compact>(memos.data(), memos.size(), true);
}

std::string to_reply_text(const Memo& memo)
{
    return write_memos<Layout::Compact>(&memo, 1, false);
}

// ---------------------------------------------------------------------------
// Reading
//
// The reader is written by hand rather than on top of a JSON library because
// its fault texts are part of what the user sees: the first fault is named in
// fixed words ("EOF while parsing a value", "missing field `content`",
// "duplicate field `id`") with the line and the column where reading stopped,
// counted in bytes from 0 before the first character of the line (an empty
// text is line 1 column 0). It also reads straight into `Memo`, so a repeated
// key is seen while reading instead of being lost in a map.

namespace {

constexpr std::size_t k_depth_limit = 128;

enum class Field : std::size_t {
    Id, Title, Content, Color, Completed, UseCount, Pinned, SortOrder, CreatedAt, UpdatedAt, Count
};

constexpr std::array<std::string_view, static_cast<std::size_t>(Field::Count)> k_field_names = {
    "id", "title", "content", "color", "completed", "use_count", "pinned", "sort_order", "created_at",
    "updated_at"};

struct Fault {
    std::string description;
    std::size_t index;  // bytes consumed when the fault was met
};

// The kind of JSON value, as fault texts name it.
struct Unexpected {
    std::string text;
};

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::optional<Fault> read(MemoList& memos)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        if (peek() != '[') {
            Unexpected what;
            if (auto f = skip_value(what, 0)) return f;
            return fault_here("invalid type: " + what.text + ", expected a sequence");
        }
        ++m_pos;
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a list");
        if (peek() == ']') {
            ++m_pos;
        } else {
            for (;;) {
                Memo memo;
                if (auto f = read_memo(memo)) return f;
                memos.push_back(std::move(memo));
                skip_white_space();
                if (at_end()) return fault_here("EOF while parsing a list");
                if (peek() == ']') {
                    ++m_pos;
                    break;
                }
                if (peek() != ',') return fault_at_next("expected `,` or `]`");
                ++m_pos;
                skip_white_space();
                if (at_end()) return fault_here("EOF while parsing a value");
                if (peek() == ']') return fault_at_next("trailing comma");
            }
        }
        skip_white_space();
        if (!at_end()) return fault_at_next("trailing characters");
        return std::nullopt;
    }

private:
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    Fault fault_here(std::string description) const { return Fault{std::move(description), m_pos}; }
    // A fault about the next, unexpected character: the position counts it.
    Fault fault_at_next(std::string description) const
    {
        return Fault{std::move(description), std::min(m_pos + 1, m_text.size())};
    }

    void skip_white_space()
    {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    std::optional<Fault> read_memo(Memo& memo)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        if (peek() != '{') {
            Unexpected what;
            if (auto f = skip_value(what, 1)) return f;
            return fault_here("invalid type: " + what.text + ", expected struct Memo");
        }
        ++m_pos;
        std::array<bool, static_cast<std::size_t>(Field::Count)> seen {};
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing an object");
        if (peek() == '}') {
            ++m_pos;
        } else {
            for (;;) {
                skip_white_space();
                if (at_end()) return fault_here("EOF while parsing an object");
                if (peek() != '"') return fault_at_next("key must be a string");
                ++m_pos;
                std::string_view key;
                if (auto f = read_key(key)) return f;
                const std::optional<std::size_t> field = field_of(key);
                if (field) {
                    if (seen[*field]) return fault_here("duplicate field `" + std::string(key) + "`");
                    seen[*field] = true;
                }
                skip_white_space();
                if (at_end()) return fault_here("EOF while parsing an object");
                if (peek() != ':') return fault_at_next("expected `:`");
                ++m_pos;
                if (field) {
                    if (auto f = read_field(memo, static_cast<Field>(*field))) return f;
                } else {
                    Unexpected ignored;
                    if (auto f = skip_value(ignored, 2)) return f;
                }
                skip_white_space();
                if (at_end()) return fault_here("EOF while parsing an object");
                if (peek() == '}') {
                    ++m_pos;
                    break;
                }
                if (peek() != ',') return fault_at_next("expected `,` or `}`");
                ++m_pos;
                skip_white_space();
                if (!at_end() && peek() == '}') return fault_at_next("trailing comma");
            }
        }
        for (Field required : {Field::Id, Field::Content, Field::Completed, Field::UseCount, Field::CreatedAt,
                               Field::UpdatedAt}) {
            const auto i = static_cast<std::size_t>(required);
            if (!seen[i]) return fault_here("missing field `" + std::string(k_field_names[i]) + "`");
        }
        return std::nullopt;
    }

    static std::optional<std::size_t> field_of(std::string_view key)
    {
        for (std::size_t i = 0; i < k_field_names.size(); ++i) {
            if (k_field_names[i] == key) return i;
        }
        return std::nullopt;
    }

    // Reads a key after its opening quote. A key without escapes is seen in
    // place; one with escapes is read into m_key_text.
    std::optional<Fault> read_key(std::string_view& key)
    {
        const std::size_t start = m_pos;
        const std::size_t run = utf8::plain_run(m_text, m_pos);
        if (run < m_text.size() && m_text[run] == '"') {
            key = m_text.substr(start, run - start);
            m_pos = run + 1;
            return std::nullopt;
        }
        m_key_text.clear();
        if (auto f = read_string_body(m_key_text)) return f;
        key = m_key_text;
        return std::nullopt;
    }

    std::optional<Fault> read_field(Memo& memo, Field field)
    {
        switch (field) {
        case Field::Id: return read_text(memo.id);
        case Field::Title: return read_text(memo.title);
        case Field::Content: return read_text(memo.content);
        case Field::Color: return read_text(memo.color);
        case Field::Completed: return read_bool(memo.completed);
        case Field::Pinned: return read_bool(memo.pinned);
        case Field::UseCount: return read_unsigned(memo.use_count);
        case Field::SortOrder: return read_signed(memo.sort_order);
        case Field::CreatedAt: return read_timestamp(memo.created_at);
        case Field::UpdatedAt: return read_timestamp(memo.updated_at);
        case Field::Count: break;
        }
        return std::nullopt;
    }

    // Reads the next value when it is a string; any other value is skipped and
    // named in an "invalid type" fault.
    std::optional<Fault> expect_string(std::string& out, std::string_view expected)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        if (peek() == '"') {
            ++m_pos;
            return read_string_body(out);
        }
        Unexpected what;
        if (auto f = skip_value(what, 2)) return f;
        return fault_here("invalid type: " + what.text + ", expected " + std::string(expected));
    }

    std::optional<Fault> read_text(std::string& out)
    {
        out.clear();
        return expect_string(out, "a string");
    }

    std::optional<Fault> read_timestamp(Timestamp& out)
    {
        // One buffer for every timestamp of the list: a fresh string each
        // time would cost an allocation per member.
        std::string_view text;
        skip_white_space();
        const std::size_t run = at_end() || peek() != '"' ? m_pos : utf8::plain_run(m_text, m_pos + 1);
        if (run > m_pos && run < m_text.size() && m_text[run] == '"') {
            // A date-time without escapes is read in place.
            text = m_text.substr(m_pos + 1, run - m_pos - 1);
            m_pos = run + 1;
        } else {
            m_timestamp_text.clear();
            if (auto f = expect_string(m_timestamp_text, "an RFC 3339 date-time string")) return f;
            text = m_timestamp_text;
        }
        auto parsed = Timestamp::parse_rfc3339(text);
        if (!parsed) return fault_here("invalid date-time: " + parsed.error());
        out = *parsed;
        return std::nullopt;
    }

    std::optional<Fault> read_bool(bool& out)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        // The literals themselves are taken at once; anything else goes the
        // long way, which names what it found.
        if (m_text.compare(m_pos, 4, "true") == 0) {
            m_pos += 4;
            out = true;
            return std::nullopt;
        }
        if (m_text.compare(m_pos, 5, "false") == 0) {
            m_pos += 5;
            out = false;
            return std::nullopt;
        }
        Unexpected what;
        const std::size_t start = m_pos;
        if (auto f = skip_value(what, 2)) return f;
        const std::string_view token = m_text.substr(start, m_pos - start);
        if (token == "true" || token == "false") {
            out = token == "true";
            return std::nullopt;
        }
        return fault_here("invalid type: " + what.text + ", expected a boolean");
    }

    // Reads the next value when it is a number; `digits` gets its text.
    std::optional<Fault> read_number_token(std::string_view& token, Unexpected& what)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        const std::size_t start = m_pos;
        if (auto f = skip_value(what, 2)) return f;
        token = m_text.substr(start, m_pos - start);
        return std::nullopt;
    }

    static bool is_number(std::string_view token)
    {
        return !token.empty() && (token[0] == '-' || (token[0] >= '0' && token[0] <= '9'));
    }

    static bool is_integer(std::string_view token)
    {
        return token.find_first_of(".eE") == std::string_view::npos;
    }

    // Takes a plain integer (digits without a leading zero, optionally after a
    // minus sign when `sign` allows it, and not followed by a fraction or an
    // exponent) that fits `out`; false leaves the position alone for the
    // long way, which finds the same value or names the fault.
    template <class Integer>
    bool take_plain_integer(Integer& out, bool sign)
    {
        skip_white_space();
        std::size_t end = m_pos;
        if (sign && end < m_text.size() && m_text[end] == '-') ++end;
        const std::size_t digits = end;
        while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9') ++end;
        if (end == digits || (m_text[digits] == '0' && end - digits > 1)) return false;
        if (end < m_text.size() && (m_text[end] == '.' || m_text[end] == 'e' || m_text[end] == 'E')) return false;
        Integer value = 0;
        const auto [stop, error] = std::from_chars(m_text.data() + m_pos, m_text.data() + end, value);
        if (error != std::errc() || stop != m_text.data() + end) return false;
        out = value;
        m_pos = end;
        return true;
    }

    std::optional<Fault> read_unsigned(std::uint64_t& out)
    {
        if (take_plain_integer(out, false)) return std::nullopt;
        std::string_view token;
        Unexpected what;
        if (auto f = read_number_token(token, what)) return f;
        if (!is_number(token) || !is_integer(token)) {
            return fault_here("invalid type: " + what.text + ", expected u64");
        }
        if (token[0] == '-') {
            if (token == "-0") {
                out = 0;
                return std::nullopt;
            }
            return fault_here("invalid value: integer `" + std::string(token) + "`, expected u64");
        }
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
        if (error != std::errc() || end != token.data() + token.size()) {
            return fault_here("number out of range");
        }
        return std::nullopt;
    }

    std::optional<Fault> read_signed(std::int64_t& out)
    {
        if (take_plain_integer(out, true)) return std::nullopt;
        std::string_view token;
        Unexpected what;
        if (auto f = read_number_token(token, what)) return f;
        if (!is_number(token) || !is_integer(token)) {
            return fault_here("invalid type: " + what.text + ", expected i64");
        }
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
        if (error != std::errc() || end != token.data() + token.size()) {
            return fault_here("number out of range");
        }
        return std::nullopt;
    }

    // Reads a string after its opening quote, up to and with its closing quote.
    std::optional<Fault> read_string_body(std::string& out)
    {
        for (;;) {
            // Plain bytes and valid UTF-8 sequences are taken in one run; the
            // code below deals with the one byte that ends the run.
            const std::size_t run = utf8::plain_run(m_text, m_pos);
            out.append(m_text.substr(m_pos, run - m_pos));
            m_pos = run;
            if (at_end()) return fault_here("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++m_pos;
                return std::nullopt;
            }
            if (c < 0x20) {
                ++m_pos;
                return fault_here("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c >= 0x80) {
                const auto d = utf8::decode(m_text, m_pos);
                if (!d.valid) {
                    ++m_pos;
                    return fault_here("invalid unicode code point");
                }
                out.append(m_text.substr(m_pos, d.length));
                m_pos += d.length;
                continue;
            }
            ++m_pos;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_end()) return fault_here("EOF while parsing a string");
            const char e = peek();
            ++m_pos;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t unit = 0;
                if (auto f = read_hex4(unit)) return f;
                if (unit >= 0xDC00 && unit <= 0xDFFF) return fault_here("lone trailing surrogate in hex escape");
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (m_text.size() - m_pos < 2 || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u') {
                        return fault_here("lone leading surrogate in hex escape");
                    }
                    m_pos += 2;
                    std::uint32_t low = 0;
                    if (auto f = read_hex4(low)) return f;
                    if (low < 0xDC00 || low > 0xDFFF) return fault_here("lone leading surrogate in hex escape");
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8::append(out, unit);
                break;
            }
            default:
                return fault_here("invalid escape");
            }
        }
    }

    std::optional<Fault> read_hex4(std::uint32_t& unit)
    {
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fault_here("EOF while parsing a string");
            const char h = peek();
            ++m_pos;
            unit <<= 4;
            if (h >= '0' && h <= '9') {
                unit |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                unit |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                unit |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                return fault_here("invalid escape");
            }
        }
        return std::nullopt;
    }

    // Checks the syntax of one value of any kind and moves past it; `what` gets
    // the value's kind as fault texts name it.
    std::optional<Fault> skip_value(Unexpected& what, std::size_t depth)
    {
        skip_white_space();
        if (at_end()) return fault_here("EOF while parsing a value");
        const char c = peek();
        if (c == '"') {
            ++m_pos;
            std::string text;
            if (auto f = read_string_body(text)) return f;
            what.text = "string \"" + text + "\"";
            return std::nullopt;
        }
        if (c == '[' || c == '{') {
            if (depth + 1 > k_depth_limit) return fault_at_next("recursion limit exceeded");
            ++m_pos;
            const char close = c == '[' ? ']' : '}';
            const char* eof = c == '[' ? "EOF while parsing a list" : "EOF while parsing an object";
            what.text = c == '[' ? "sequence" : "map";
            skip_white_space();
            if (at_end()) return fault_here(eof);
            if (peek() == close) {
                ++m_pos;
                return std::nullopt;
            }
            for (;;) {
                Unexpected inner;
                if (c == '{') {
                    skip_white_space();
                    if (at_end()) return fault_here(eof);
                    if (peek() != '"') return fault_at_next("key must be a string");
                    ++m_pos;
                    std::string key;
                    if (auto f = read_string_body(key)) return f;
                    skip_white_space();
                    if (at_end()) return fault_here(eof);
                    if (peek() != ':') return fault_at_next("expected `:`");
                    ++m_pos;
                }
                if (auto f = skip_value(inner, depth + 1)) return f;
                skip_white_space();
                if (at_end()) return fault_here(eof);
                if (peek() == close) {
                    ++m_pos;
                    return std::nullopt;
                }
                if (peek() != ',') return fault_at_next(c == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                ++m_pos;
                skip_white_space();
                if (!at_end() && peek() == close) return fault_at_next("trailing comma");
            }
        }
        if (c == '-' || (c >= '0' && c <= '9')) return skip_number(what);
        for (std::string_view literal : {"true", "false", "null"}) {
            if (c != literal[0]) continue;
            for (char expected : literal) {
                if (at_end()) return fault_here("EOF while parsing a value");
                if (peek() != expected) return fault_at_next("expected ident");
                ++m_pos;
            }
            what.text = literal == "null" ? "null" : "boolean `" + std::string(literal) + "`";
            return std::nullopt;
        }
        return fault_at_next("expected value");
    }

    std::optional<Fault> skip_number(Unexpected& what)
    {
        const std::size_t start = m_pos;
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (peek() == '-') ++m_pos;
        if (!digit()) return at_end() ? fault_here("EOF while parsing a value") : fault_at_next("invalid number");
        if (peek() == '0') {
            ++m_pos;
            if (digit()) return fault_at_next("invalid number");
        } else {
            while (digit()) ++m_pos;
        }
        bool fraction = false;
        if (!at_end() && peek() == '.') {
            fraction = true;
            ++m_pos;
            if (!digit()) return at_end() ? fault_here("EOF while parsing a value") : fault_at_next("invalid number");
            while (digit()) ++m_pos;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            fraction = true;
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (!digit()) return at_end() ? fault_here("EOF while parsing a value") : fault_at_next("invalid number");
            while (digit()) ++m_pos;
        }
        const std::string token(m_text.substr(start, m_pos - start));
        what.text = fraction ? "floating point `" + token + "`" : "integer `" + token + "`";
        return std::nullopt;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_timestamp_text;
    std::string m_key_text;
};

// " at line L column C" for the position after `index` consumed bytes.
std::string position_text(std::string_view text, std::size_t index)
{
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
}

}  // namespace

Result<MemoList> parse_memo_list(std::string_view text)
{
    MemoList memos;
    Reader reader(text);
    if (auto fault = reader.read(memos)) return fail(fault->description + position_text(text, fault->index));
    return memos;
}

}  // namespace norvane
