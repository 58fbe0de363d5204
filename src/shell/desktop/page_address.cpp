#include "shell/desktop/page_address.h"

namespace norvane::desktop {

bool is_page_address(std::string_view uri, std::string_view origin)
{
    return uri.size() > origin.size() && uri.starts_with(origin) && uri[origin.size()] == '/';
}

const PageFile* find_page_file_at(std::string_view uri, std::string_view origin)
{
    if (!is_page_address(uri, origin)) {
        return nullptr;
    }
    std::string_view path = uri.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    return find_page_file(path);
}

}  // namespace norvane::desktop
