/*
 * Holds what the platform transports share: the https test, the user-facing error texts and the
 * byte budget that each body piece passes on its way to the request's sink.
 */
#include "shell/update/transport.h"

#include <exception>

namespace norvane::update {

bool is_https(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    // Refuses the bare scheme and also keeps the indexing below within the text.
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

std::string fault_text(Fault fault, std::string_view detail)
{
    std::string_view text;
    switch (fault) {
    case Fault::cannot_prepare: text = "HTTP 요청을 준비하지 못했습니다"; break;
    case Fault::timed_out: text = "서버 응답 시간이 초과되었습니다"; break;
    case Fault::certificate: text = "서버의 인증서를 확인하지 못했습니다"; break;
    case Fault::cut_short: text = "응답을 끝까지 받지 못했습니다"; break;
    case Fault::not_https: text = "HTTPS가 아닌 주소에는 연결하지 않습니다"; break;
    case Fault::too_many_redirects: text = "리디렉션이 너무 많습니다"; break;
    case Fault::connection_lost: text = "서버와의 연결이 끊겼습니다"; break;
    case Fault::no_exchange: text = "서버와 통신하지 못했습니다"; break;
    }
    std::string out{text};
    if (!detail.empty()) {
        out.append(": ").append(detail);
    }
    return out;
}

std::string too_large_text(std::size_t max_bytes)
{
    return "응답이 허용된 크기(" + std::to_string(max_bytes) + "바이트)를 넘었습니다";
}

std::optional<std::string> BodyIntake::take(std::span<const unsigned char> piece)
{
    // Written as a subtraction so that no sum can overflow; the received count never exceeds the
    // budget, so it cannot wrap either. With 90 of 100 bytes taken, a piece of 10 passes and one
    // of 11 ends the transfer.
    if (piece.size() > m_request.max_bytes - m_received) {
        return too_large_text(m_request.max_bytes);
    }
    // Counted before the sink runs, so a piece that the sink refuses is included.
    m_received += piece.size();
    try {
        return m_request.sink(piece);
    } catch (const std::exception& e) {
        return std::string{"응답을 처리하지 못했습니다: "} + e.what();
    }
}

}  // namespace norvane::update
