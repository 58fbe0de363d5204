#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace norvane::platform {

// Writes `pieces` in order through `write(data, size)`, which writes all of
// its bytes or fails. Small pieces are gathered into a buffer of
// `buffer_size` bytes and handed over a buffer at a time; a piece as large as
// the buffer goes straight from where it is. A file of 10,000 memos is
// 20,000 short pieces, and the system copies one long run far quicker than
// many short ones. Returns the first failed write's result, else the last one's.
template <class Write>
auto write_gathered(std::span<const std::string_view> pieces, std::size_t buffer_size, Write write)
    -> decltype(write(static_cast<const char*>(nullptr), std::size_t{0}))
{
    std::vector<char> buffer(buffer_size);
    std::size_t used = 0;
    for (const std::string_view piece : pieces) {
        if (used + piece.size() > buffer_size) {
            if (auto written = write(buffer.data(), used); !written) return written;
            used = 0;
        }
        if (piece.size() >= buffer_size) {
            if (auto written = write(piece.data(), piece.size()); !written) return written;
        } else {
            std::memcpy(buffer.data() + used, piece.data(), piece.size());
            used += piece.size();
        }
    }
    return write(buffer.data(), used);
}

}  // namespace norvane::platform
