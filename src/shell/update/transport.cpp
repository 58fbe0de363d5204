#include "shell/update/transport.h"

namespace norvane::update {

bool is_https(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != scheme[i]) {
            return false;
        }
    }
    return true;
}

std::string status_text(long status) { return "서버 응답 상태가 " + std::to_string(status) + "입니다"; }

}  // namespace norvane::update
