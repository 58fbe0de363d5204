#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvane::desktop {

// One page file built into the executable, gzip-compressed.
struct PageFile {
    std::string_view path;       // as requested, e.g. "/assets/app.js"
    std::string_view mime_type;  // with the charset for text files
    const unsigned char* gzip_data;
    std::size_t gzip_size;
    std::size_t size;            // uncompressed
};

// Every built-in page file, in no particular order.
std::span<const PageFile> page_files();

// The file served at `path` ("/" means "/index.html"), or nullptr when there is none.
const PageFile* find_page_file(std::string_view path);

// The file's bytes, inflated from the gzip data built into the executable;
// nullopt when that data is damaged.
std::optional<std::string> page_file_bytes(const PageFile& file);

}  // namespace norvane::desktop
