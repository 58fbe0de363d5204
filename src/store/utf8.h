#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// A mask with the high bit set in every one of the 8 bytes at `p` that needs a
// JSON string's attention (below U+0020, a quotation mark, a backslash, or a
// byte of a multi-byte sequence). Bits above the lowest set one may be false
// alarms, so only the lowest is to be trusted.
inline std::uint64_t attention_mask8(const char* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t below_space = (v - ones * 0x20) & ~v & highs;
    const std::uint64_t q = v ^ (ones * '"');
    const std::uint64_t quote = (q - ones) & ~q & highs;
    const std::uint64_t b = v ^ (ones * '\\');
    const std::uint64_t backslash = (b - ones) & ~b & highs;
    return (v & highs) | below_space | quote | backslash;
}

// True when none of the 8 bytes at `p` needs a JSON string's attention: all are
// ASCII from U+0020 up and none is a quotation mark or a backslash. Lets the
// writer and the reader pass over plain text a word at a time.
inline bool plain_ascii8(const char* p)
{
    return attention_mask8(p) == 0;
}

// The length of the valid sequence at text[pos] when it is a three-byte one
// that needs no range check (leads E1..EC and EE..EF, which hold Hangul and
// most other scripts), else 0; the caller then decodes in full.
inline std::size_t plain_three_byte(std::string_view text, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0xE1 || b0 == 0xED || b0 > 0xEF || text.size() - pos < 3) return 0;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    return ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) ? 3 : 0;
}

// The end of the run that starts at text[pos] and holds only bytes a JSON
// string carries as they are: ASCII from U+0020 up other than the quotation
// mark and the backslash, and valid UTF-8 sequences. The byte at the returned
// position (when it is not the end) is one of the others. Plain text is passed
// over a word at a time, since every store read and write goes through here.
inline std::size_t plain_run(std::string_view text, std::size_t pos)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    while (pos < size) {
        if (size - pos >= 8) {
            const std::uint64_t mask = attention_mask8(data + pos);
            if (mask == 0) {
                pos += 8;
                continue;
            }
            // Little-endian: the lowest set bit marks the first such byte.
            if constexpr (std::endian::native == std::endian::little) {
                pos += static_cast<std::size_t>(std::countr_zero(mask)) / 8;
            }
        }
        const auto b = static_cast<unsigned char>(data[pos]);
        if (b < 0x80) {
            if (b < 0x20 || b == '"' || b == '\\') return pos;
            ++pos;
            continue;
        }
        // A run of multi-byte sequences, as in Hangul text, is taken in one go.
        do {
            std::size_t length = plain_three_byte(text, pos);
            if (length == 0) {
                const Decoded d = decode(text, pos);
                if (!d.valid) return pos;
                length = d.length;
            }
            pos += length;
        } while (pos < size && static_cast<unsigned char>(data[pos]) >= 0x80);
    }
    return pos;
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
