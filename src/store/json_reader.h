#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace norvane::json {

// The general JSON reading under the store-file reader: white space, strings,
// numbers, literals and whole values skipped with their syntax checked.
//
// It is written by hand rather than taken from a JSON library because its
// fault texts are part of what the user sees: the first fault is named in
// fixed words ("EOF while parsing a value", "expected `,` or `]`") with the
// place where reading stopped.

// One fault: its description and how many bytes had been consumed when it was met.
struct Fault {
    std::string description;
    std::size_t index;
};

// The kind of a JSON value, as fault texts name it ("integer `1`", "map").
struct Unexpected {
    std::string text;
};

// Reads JSON tokens from one text, keeping a position in it. Every method that
// can fail returns the first fault; the position is then where it stopped.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::string_view text() const { return m_text; }
    std::size_t position() const { return m_pos; }
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }
    void advance() { ++m_pos; }

    Fault fault_here(std::string description) const { return Fault{std::move(description), m_pos}; }
    // A fault about the next, unexpected character: the position counts it.
    Fault fault_at_next(std::string description) const
    {
        return Fault{std::move(description), m_pos + 1 < m_text.size() ? m_pos + 1 : m_text.size()};
    }

    void skip_white_space()
    {
        while (!at_end()) {
            const char c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    // Reads a string after its opening quote, up to and with its closing
    // quote, appending its characters to `out`.
    std::optional<Fault> read_string_body(std::string& out);

    // Reads a string after its opening quote. A string without escapes is
    // seen in place; one with escapes is read into `scratch`, which `out` then
    // views.
    std::optional<Fault> read_string_in_place(std::string_view& out, std::string& scratch);

    // Reads the next value when it is a string; any other value is skipped and
    // named in an "invalid type: ..., expected <expected>" fault.
    std::optional<Fault> expect_string(std::string& out, std::string_view expected);

    // The same, for a string that is only looked at: seen in place when it
    // holds no escapes, else read into `scratch`.
    std::optional<Fault> expect_string_in_place(std::string_view& out, std::string& scratch,
                                                std::string_view expected);

    std::optional<Fault> read_bool(bool& out);
    std::optional<Fault> read_unsigned(std::uint64_t& out);
    std::optional<Fault> read_signed(std::int64_t& out);

    // Checks the syntax of one value of any kind and moves past it; `what` gets
    // the value's kind as fault texts name it. `depth` counts the arrays and
    // objects around the value.
    std::optional<Fault> skip_value(Unexpected& what, std::size_t depth);

private:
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

    std::optional<Fault> read_number_token(std::string_view& token, Unexpected& what);
    std::optional<Fault> read_hex4(std::uint32_t& unit);
    std::optional<Fault> skip_number(Unexpected& what);

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// " at line L column C" for the place after `index` consumed bytes of `text`:
// lines count from 1, columns in bytes from 0 before the first character of
// the line (an empty text is line 1 column 0).
std::string position_text(std::string_view text, std::size_t index);

}  // namespace norvane::json
