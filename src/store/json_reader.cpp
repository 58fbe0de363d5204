/*
 * Reads JSON values one at a time from a text held in m_text, with m_pos as the shared position
 * that every reading method moves forward. Success is an empty optional with m_pos just past the
 * value; failure is a Fault with a message. The typed readers first try a short path for the
 * expected form and otherwise let skip_value walk the whole value, which checks its syntax and
 * describes it for the "invalid type" message. Faults are raised with fault_here once the
 * offending text is consumed, and with fault_at_next while it is still unread.
 */
#include "store/json_reader.h"

#include "platform/utf8.h"

namespace norvane::json {

namespace {

// Bounds the recursion of skip_value, and so its use of the stack. The typed readers start at
// depth 2, so 126 nested lists or objects pass and the 127th is refused.
constexpr std::size_t k_depth_limit = 128;

// The first byte is enough because the token has already passed skip_value, where only a
// well-formed number can start this way.
bool is_number(std::string_view token)
{
    return !token.empty() && (token[0] == '-' || (token[0] >= '0' && token[0] <= '9'));
}

// Goes by the spelling and not the value, so 1.0 and 1e2 are not integers.
bool is_integer(std::string_view token)
{
    return token.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

// Expects m_pos just after the opening quote. If the plain run ends at the closing quote, `out` is
// a view into the text and nothing is copied. Otherwise m_pos has not moved, and the string is
// read again from its start into `scratch`; `out` then holds only until `scratch` is next changed.
std::optional<Fault> Reader::read_string_in_place(std::string_view& out, std::string& scratch)
{
    const std::size_t start = m_pos;
    const std::size_t run = utf8::plain_run(m_text, m_pos);
    if (run < m_text.size() && m_text[run] == '"') {
        out = m_text.substr(start, run - start);
        m_pos = run + 1;
        return std::nullopt;
    }
    scratch.clear();
    if (auto f = read_string_body(scratch)) return f;
    out = scratch;
    return std::nullopt;
}

std::optional<Fault> Reader::expect_string_in_place(std::string_view& out, std::string& scratch,
                                                    std::string_view expected)
{
    skip_white_space();
    if (!at_end() && peek() == '"') {
        ++m_pos;
        return read_string_in_place(out, scratch);
    }
    // With no quote ahead, expect_string supplies the fault, for the end of the text or for a
    // value of another type.
    scratch.clear();
    if (auto f = expect_string(scratch, expected)) return f;
    out = scratch;
    return std::nullopt;
}

// Appends to `out` without clearing it, so callers wanting only this string must pass an empty
// one.
std::optional<Fault> Reader::expect_string(std::string& out, std::string_view expected)
{
    skip_white_space();
    if (at_end()) return fault_here("EOF while parsing a value");
    if (peek() == '"') {
        ++m_pos;
        return read_string_body(out);
    }
    Unexpected what;
    // The wrong value is read to its end first, so a syntax error inside it is reported before the
    // type: `[1 2]` gives the missing comma, `[1, 2]` gives "invalid type: sequence".
    if (auto f = skip_value(what, 2)) return f;
    return fault_here("invalid type: " + what.text + ", expected " + std::string(expected));
}

std::optional<Fault> Reader::read_bool(bool& out)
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

// Reads the next value when it is a number; `token` gets its text.
std::optional<Fault> Reader::read_number_token(std::string_view& token, Unexpected& what)
{
    skip_white_space();
    if (at_end()) return fault_here("EOF while parsing a value");
    const std::size_t start = m_pos;
    // Values of any type are let through; the callers test the token with is_number and use `what`
    // to name a wrong one. Leading white space was skipped before `start`, so the token begins
    // with the value itself.
    if (auto f = skip_value(what, 2)) return f;
    token = m_text.substr(start, m_pos - start);
    return std::nullopt;
}

std::optional<Fault> Reader::read_unsigned(std::uint64_t& out)
{
    // The longer path starts again from m_pos, so it relies on a declined attempt having consumed
    // no part of the value.
    if (take_plain_integer(out, false)) return std::nullopt;
    std::string_view token;
    Unexpected what;
    if (auto f = read_number_token(token, what)) return f;
    if (!is_number(token) || !is_integer(token)) {
        return fault_here("invalid type: " + what.text + ", expected u64");
    }
    // Negative integers get a message of their own here, as from_chars takes no minus sign for an
    // unsigned type. -0 is still zero and is accepted.
    if (token[0] == '-') {
        if (token == "-0") {
            out = 0;
            return std::nullopt;
        }
        return fault_here("invalid value: integer `" + std::string(token) + "`, expected u64");
    }
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
    // The token is known to be all digits, so what fails here is overflow, for example
    // 18446744073709551616, one above the largest u64.
    if (error != std::errc() || end != token.data() + token.size()) {
        return fault_here("number out of range");
    }
    return std::nullopt;
}

std::optional<Fault> Reader::read_signed(std::int64_t& out)
{
    if (take_plain_integer(out, true)) return std::nullopt;
    std::string_view token;
    Unexpected what;
    if (auto f = read_number_token(token, what)) return f;
    if (!is_number(token) || !is_integer(token)) {
        return fault_here("invalid type: " + what.text + ", expected i64");
    }
    // from_chars takes the minus sign for a signed type, so -0 needs no case of its own.
    // 9223372036854775808 is one too large and fails.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
    if (error != std::errc() || end != token.data() + token.size()) {
        return fault_here("number out of range");
    }
    return std::nullopt;
}

// Expects m_pos just after the opening quote and consumes the closing one. Decoded text is
// appended as it is read, so after a fault `out` holds the part before it.
std::optional<Fault> Reader::read_string_body(std::string& out)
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
        // A raw line break or tab inside a string is refused; JSON wants it escaped. The byte is
        // consumed first so that the reported position includes it.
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
        // An ASCII byte that ended the run but has no special meaning is ordinary text.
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
            // Must start at 0, because read_hex4 shifts its digits into whatever is there.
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

std::optional<Fault> Reader::read_hex4(std::uint32_t& unit)
{
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fault_here("EOF while parsing a string");
        const char h = peek();
        ++m_pos;
        // Makes room for four more bits, so the digits 00e9 build up as 0, 0, 0xE, 0xE9.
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

// Checks the next value completely and leaves a short description of it in `what`. For a list or
// object that is just "sequence" or "map"; the descriptions of the inner values are discarded.
std::optional<Fault> Reader::skip_value(Unexpected& what, std::size_t depth)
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
        // Empty containers end here because each turn of the loop below requires an element.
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
            // Caught here to give a clearer message than the next turn would. If the text ends
            // after the comma, the next turn reports that.
            if (!at_end() && peek() == close) return fault_at_next("trailing comma");
        }
    }
    if (c == '-' || (c >= '0' && c <= '9')) return skip_number(what);
    // The three literals start with different letters, so the first letter settles which one is
    // meant and a later mismatch is a fault: `trx` fails at the x.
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

// Expects m_pos at a minus sign or a digit, and follows the JSON grammar: at least one digit in
// each part, and no leading zeros, so `01` fails at the 1.
std::optional<Fault> Reader::skip_number(Unexpected& what)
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
        // An exponent alone makes the number floating point, so `1e5` is described that way even
        // without a dot, in line with is_integer.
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

}  // namespace norvane::json
