/*
 * Finds gzip-compressed page files in a table linked into the executable and inflates one on
 * request, checking the result against its recorded size.
 */
#include "shell/desktop/page_files.h"

#include <zlib.h>

namespace norvane::desktop {

// Written at build time by embed_page_files.
extern const PageFile k_page_files[];
extern const std::size_t k_page_file_count;

std::span<const PageFile> page_files()
{
    return {k_page_files, k_page_file_count};
}

const PageFile* find_page_file(std::string_view path)
{
    if (path == "/") {
        path = "/index.html";
    }
    for (const PageFile& file : page_files()) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

std::optional<std::string> page_file_bytes(const PageFile& file)
{
    std::string out(file.size, '\0');
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer instead of zlib's own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = const_cast<Bytef*>(file.gzip_data);
    stream.avail_in = static_cast<uInt>(file.gzip_size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One call must finish the job: data longer than file.size runs out of room and never reaches
    // Z_STREAM_END.
    int status = ::inflate(&stream, Z_FINISH);
    // Shorter data does reach Z_STREAM_END, so the total is compared too.
    bool whole = status == Z_STREAM_END && stream.total_out == file.size;
    inflateEnd(&stream);
    return whole ? std::optional<std::string>{std::move(out)} : std::nullopt;
}

}  // namespace norvane::desktop
