#include "shell/desktop/page_files.h"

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

}  // namespace norvane::desktop
