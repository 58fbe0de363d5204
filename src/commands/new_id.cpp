/*
 * Builds a memo id by drawing 16 random bytes from libsodium, fixing the version and variant bits,
 * and writing them as hex.
 */
#include "commands/new_id.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sodium.h>

namespace norvane {

std::string new_memo_id()
{
    static std::once_flag initialised;
    // sodium_init must come before the first draw; call_once makes concurrent first callers wait
    // for it.
    std::call_once(initialised, [] {
        if (sodium_init() < 0) {
            std::fputs("the system random source is unavailable\n", stderr);
            std::abort();
        }
    });

    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Only the high half changes: 0xff becomes 0x4f.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant

    constexpr char k_digits[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Gives groups of 8-4-4-4-12 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            id += '-';
        }
        id += k_digits[bytes[index] >> 4];
        id += k_digits[bytes[index] & 0x0f];
    }
    return id;
}

}  // namespace norvane
