#include "shell/update/executable.h"

#include <iterator>

namespace norvane::update {

UpdateRoute update_route_for(const std::filesystem::path& executable)
{
    // Compared by path elements, so /usr2 or /usrlocal are not /usr, and after
    // lexical normalisation, so /usr/../home is not under /usr. The path is
    // POSIX-style: a Windows path never starts with the root name "/".
    std::filesystem::path normal = executable.lexically_normal();
    auto part = normal.begin();
    if (part == normal.end() || part->generic_string() != "/") {
        return UpdateRoute::replace_self;
    }
    ++part;
    if (part == normal.end() || part->generic_string() != "usr") {
        return UpdateRoute::replace_self;
    }
    // /usr itself is a folder, not a program under it.
    return std::next(part) == normal.end() ? UpdateRoute::replace_self : UpdateRoute::package_manager;
}

}  // namespace norvane::update
