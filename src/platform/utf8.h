#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norvane::utf8 {

// One decoded scalar value and the bytes it took; an invalid sequence decodes
// as one byte with `valid` false.
struct Decoded {
    std::uint32_t scalar;
    std::size_t length;
    bool valid;
};

// Decodes the sequence starting at text[pos] (pos < text.size()).
inline Decoded decode(std::string_view text, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t scalar = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, min = 0x80, scalar = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, min = 0x800, scalar = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, min = 0x10000, scalar = b0 & 0x07u;
    } else {
        return {0xFFFD, 1, false};
    }
    if (text.size() - pos < length) return {0xFFFD, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1, false};
        scalar = (scalar << 6) | (b & 0x3Fu);
    }
    if (scalar < min || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return {0xFFFD, 1, false};
    return {scalar, length, true};
}

namespace detail {

// Byte classes for a JSON string's plain run: what a byte may be inside a
// well-formed UTF-8 sequence, plus the ASCII bytes that end a run.
enum : std::uint8_t {
    k_plain,        // U+0020..U+007F other than '"' and '\\'
    k_special,      // '"', '\\' and U+0000..U+001F
    k_tail_80_8f,   // continuation bytes, in three ranges
    k_tail_90_9f,
    k_tail_a0_bf,
    k_lead2,        // C2..DF
    k_lead_e0,      // E0: second byte A0..BF
    k_lead3,        // E1..EC, EE..EF
    k_lead_ed,      // ED: second byte 80..9F (no surrogates)
    k_lead_f0,      // F0: second byte 90..BF
    k_lead4,        // F1..F3
    k_lead_f4,      // F4: second byte 80..8F (up to U+10FFFF)
    k_never,        // C0, C1, F5..FF
    k_class_count
};

constexpr std::array<std::uint8_t, 256> make_byte_classes()
{
    std::array<std::uint8_t, 256> classes {};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint8_t c = k_never;
        if (b < 0x20 || b == '"' || b == '\\') c = k_special;
        else if (b < 0x80) c = k_plain;
        else if (b < 0x90) c = k_tail_80_8f;
        else if (b < 0xA0) c = k_tail_90_9f;
        else if (b < 0xC0) c = k_tail_a0_bf;
        else if (b < 0xC2) c = k_never;
        else if (b < 0xE0) c = k_lead2;
        else if (b == 0xE0) c = k_lead_e0;
        else if (b == 0xED) c = k_lead_ed;
        else if (b < 0xF0) c = k_lead3;
        else if (b == 0xF0) c = k_lead_f0;
        else if (b < 0xF4) c = k_lead4;
        else if (b == 0xF4) c = k_lead_f4;
        classes[b] = c;
    }
    return classes;
}

// States: between sequences, 1 to 3 continuation bytes still due, the four
// leads that narrow their second byte, and the end of the run.
enum : std::uint8_t { s_between, s_one, s_two, s_three, s_after_e0, s_after_ed, s_after_f0, s_after_f4, s_end,
                      s_count };

constexpr std::array<std::array<std::uint8_t, k_class_count>, s_count> make_transitions()
{
    std::array<std::array<std::uint8_t, k_class_count>, s_count> next {};
    for (auto& row : next) row.fill(s_end);
    next[s_between][k_plain] = s_between;
    next[s_between][k_lead2] = s_one;
    next[s_between][k_lead_e0] = s_after_e0;
    next[s_between][k_lead3] = s_two;
    next[s_between][k_lead_ed] = s_after_ed;
    next[s_between][k_lead_f0] = s_after_f0;
    next[s_between][k_lead4] = s_three;
    next[s_between][k_lead_f4] = s_after_f4;
    for (std::uint8_t tail : {k_tail_80_8f, k_tail_90_9f, k_tail_a0_bf}) {
        next[s_one][tail] = s_between;
        next[s_two][tail] = s_one;
        next[s_three][tail] = s_two;
    }
    next[s_after_e0][k_tail_a0_bf] = s_one;
    next[s_after_ed][k_tail_80_8f] = s_one;
    next[s_after_ed][k_tail_90_9f] = s_one;
    next[s_after_f0][k_tail_90_9f] = s_two;
    next[s_after_f0][k_tail_a0_bf] = s_two;
    next[s_after_f4][k_tail_80_8f] = s_two;
    return next;
}

// The next state for each state and byte, in one table, so that each byte
// costs one dependent load.
constexpr std::array<std::array<std::uint8_t, 256>, s_count> make_byte_transitions()
{
    constexpr auto classes = make_byte_classes();
    constexpr auto next = make_transitions();
    std::array<std::array<std::uint8_t, 256>, s_count> table {};
    for (std::size_t state = 0; state < s_count; ++state) {
        for (std::size_t b = 0; b < 256; ++b) table[state][b] = next[state][classes[b]];
    }
    return table;
}

inline constexpr auto k_byte_transitions = make_byte_transitions();

}  // namespace detail

// The end of the run that starts at text[pos] and holds only bytes a JSON
// string carries as they are: ASCII from U+0020 up other than the quotation
// mark and the backslash, and valid UTF-8 sequences (as `decode` takes them).
// The byte at the returned position, when it is not the end, is one of the
// others or the lead of an invalid or cut-off sequence. Every store read and
// write goes through here: plain ASCII is passed over sixteen bytes at a
// time, three-byte sequences that need no range check (Hangul among them) are
// taken whole, and other bytes go through a table, one byte at a time.
inline std::size_t plain_run(std::string_view text, std::size_t pos)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::uint8_t state = detail::s_between;
    std::size_t boundary = pos;  // the end of the last whole sequence
    while (pos < size) {
#if defined(__SSE2__)
        if (state == detail::s_between && size - pos >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            // A signed compare counts the bytes from 0x80 up as below U+0020 too.
            const __m128i flagged = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            const auto attention = static_cast<unsigned>(_mm_movemask_epi8(flagged));
            if (attention == 0) {
                pos += 16;
                boundary = pos;
                continue;
            }
            pos += static_cast<std::size_t>(std::countr_zero(attention));
            boundary = pos;
        }
#endif
        const std::size_t block_end = size - pos > 16 ? pos + 16 : size;
        while (pos < block_end) {
            const auto b0 = static_cast<unsigned char>(data[pos]);
            if (state == detail::s_between && b0 >= 0xE1 && b0 != 0xED && b0 <= 0xEF && size - pos >= 3 &&
                (static_cast<unsigned char>(data[pos + 1]) & 0xC0) == 0x80 &&
                (static_cast<unsigned char>(data[pos + 2]) & 0xC0) == 0x80) {
                pos += 3;
                boundary = pos;
                continue;
            }
            state = detail::k_byte_transitions[state][b0];
            ++pos;
            boundary = state == detail::s_between ? pos : boundary;
            if (state == detail::s_end) return boundary;
        }
    }
    return boundary;
}

// Whether the whole text is well-formed UTF-8 (no overlongs, surrogates or
// values past U+10FFFF). A plain run ends only at ASCII or at a sequence that
// is not valid, so the check goes run by run at the speed of the store's reader.
inline bool is_valid(std::string_view text)
{
    for (std::size_t pos = 0;;) {
        pos = plain_run(text, pos);
        if (pos == text.size()) return true;
        if (static_cast<unsigned char>(text[pos]) >= 0x80) return false;
        ++pos;
    }
}

// Appends the UTF-8 form of a scalar value.
inline void append(std::string& out, std::uint32_t scalar)
{
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

}  // namespace norvane::utf8
