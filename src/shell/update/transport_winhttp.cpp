#include "shell/update/transport.h"

#include <windows.h>
#include <winhttp.h>

#include <sodium.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows/win32_text.h"

namespace norvane::update {

namespace {

constexpr int k_max_redirects = 5;
// WSAETIMEDOUT: what wine's WinHTTP reports for a receive that waited too long.
constexpr DWORD k_socket_timed_out = 10060;

struct HandleCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring widen(std::string_view text) { return platform::win32::to_utf16(text).value_or(std::wstring{}); }

std::string narrow(std::wstring_view text) { return platform::win32::to_utf8(text); }

// WinHTTP's own text for `code` when it has one (its numbers are not the
// system's), else the system's.
std::string error_text(DWORD code)
{
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                    nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text = narrow({buffer, length});
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                 text.back() == '.')) {
            text.pop_back();
        }
    }
    if (buffer != nullptr) {
        ::LocalFree(buffer);
    }
    return text.empty() ? platform::win32::os_error_text(code) : text + " (os error " + std::to_string(code) + ")";
}

// What a failed WinHTTP call means to the user, in the words the other
// platform's transport uses for the same fault.
std::string failure_text(DWORD code)
{
    std::string detail = error_text(code);
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case k_socket_timed_out:
        return "서버 응답 시간이 초과되었습니다: " + detail;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return "서버의 인증서를 확인하지 못했습니다: " + detail;
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return "서버와의 연결이 끊겼습니다: " + detail;
    default:
        return "서버와 통신하지 못했습니다: " + detail;
    }
}

// A redirect's Location, made absolute against the address it came from.
std::string resolve_location(const std::string& base, const std::string& location)
{
    if (location.find("://") != std::string::npos) {
        return location;
    }
    std::size_t authority = base.find("://") + 3;
    std::size_t path = base.find('/', authority);
    std::string origin = base.substr(0, path);
    if (location.starts_with("//")) {
        return base.substr(0, base.find("://") + 1) + location;
    }
    if (location.starts_with("/")) {
        return origin + location;
    }
    std::string folder = path == std::string::npos ? origin + "/" : base.substr(0, base.find_first_of("?#", path));
    return folder.substr(0, folder.rfind('/') + 1) + location;
}

struct Address {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
};

Result<Address> crack(const std::string& url)
{
    if (!is_https(url)) {
        return fail("HTTPS가 아닌 주소에는 연결하지 않습니다: " + url);
    }
    std::wstring wide = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0) {
        return fail("주소를 읽을 수 없습니다: " + url);
    }
    Address address;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo != nullptr) {
        address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    }
    if (address.path.empty()) {
        address.path = L"/";
    }
    return address;
}

bool set_timeout(HINTERNET handle, DWORD option, std::chrono::milliseconds time)
{
    DWORD value = static_cast<DWORD>(std::clamp<long long>(time.count(), 1, 0x7fffffff));
    return ::WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

std::optional<std::wstring> header_text(HINTERNET request, DWORD query)
{
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    value.resize(size / sizeof(wchar_t));
    return value;
}

bool is_redirect(DWORD status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Result<void> init_transport()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready) {
        return fail("서명 확인 라이브러리를 초기화하지 못했습니다");
    }
    return {};
}

Result<Response> fetch(const Request& request, const TransportOptions& options)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + request.total_timeout;
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    auto timed_out = [&] {
        return fail("서버 응답 시간이 초과되었습니다: " + std::to_string(request.total_timeout.count()) + "ms");
    };

    Handle session{::WinHttpOpen(widen(options.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session) {
        return fail("HTTP 요청을 준비하지 못했습니다: " + error_text(::GetLastError()));
    }
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
#ifdef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
    protocols |= WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
#endif
    // Older systems refuse TLS 1.3 here; TLS 1.2 alone is still a sound floor.
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        (void)::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    // The connect time is bounded here; a receive waits at most the stall time
    // (see below for how that also bounds the total).
    if (!::WinHttpSetTimeouts(session.get(), static_cast<int>(options.connect_timeout.count()),
                              static_cast<int>(options.connect_timeout.count()),
                              static_cast<int>(std::chrono::milliseconds(options.stall_time).count()),
                              static_cast<int>(std::chrono::milliseconds(options.stall_time).count()))) {
        return fail("HTTP 요청을 준비하지 못했습니다: " + error_text(::GetLastError()));
    }

    const std::wstring accept = widen(request.accept);
    const wchar_t* accept_types[] = {accept.c_str(), nullptr};
    std::string url = request.url;
    for (int redirects = 0;; ++redirects) {
        Result<Address> address = crack(url);
        if (!address) {
            return fail(address.error());
        }
        Handle connection{::WinHttpConnect(session.get(), address->host.c_str(), address->port, 0)};
        if (!connection) {
            return fail(failure_text(::GetLastError()));
        }
        // WINHTTP_FLAG_SECURE and nothing that loosens the certificate checks.
        Handle http{::WinHttpOpenRequest(connection.get(), L"GET", address->path.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, accept_types, WINHTTP_FLAG_SECURE)};
        if (!http) {
            return fail(failure_text(::GetLastError()));
        }
        // Redirects are followed here, one by one, so each new address is
        // checked to be https before anything is sent to it.
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        if (!::WinHttpSetOption(http.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects)) {
            return fail("HTTP 요청을 준비하지 못했습니다: " + error_text(::GetLastError()));
        }
        if (left().count() <= 0) {
            return timed_out();
        }
        (void)set_timeout(http.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                          std::min<std::chrono::milliseconds>(options.stall_time, left()));
        if (!::WinHttpSendRequest(http.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !::WinHttpReceiveResponse(http.get(), nullptr)) {
            return fail(failure_text(::GetLastError()));
        }

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::WinHttpQueryHeaders(http.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
            return fail(failure_text(::GetLastError()));
        }
        if (is_redirect(status)) {
            std::optional<std::wstring> location = header_text(http.get(), WINHTTP_QUERY_LOCATION);
            if (!location) {
                return fail(status_text(status));
            }
            if (redirects == k_max_redirects) {
                return fail("리디렉션이 너무 많습니다: " + std::to_string(redirects) + "번");
            }
            url = resolve_location(url, narrow(*location));
            continue;
        }
        // A body is only ever taken from a 200 answer.
        if (status != 200) {
            return Response{static_cast<long>(status), 0};
        }

        std::optional<std::uint64_t> announced;
        if (std::optional<std::wstring> length = header_text(http.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
            try {
                announced = std::stoull(*length);
            } catch (const std::exception&) {
                return fail("응답의 길이를 읽을 수 없습니다: " + narrow(*length));
            }
            if (*announced > request.max_bytes) {
                return fail("응답이 허용된 크기(" + std::to_string(request.max_bytes) + "바이트)를 넘었습니다");
            }
        }

        // A synchronous receive waits at most the stall time, and each is
        // started only while the total time lasts, so a transfer ends by the
        // deadline plus one stall time at the latest.
        std::vector<unsigned char> buffer(64 * 1024);
        std::size_t received = 0;
        while (true) {
            if (left().count() <= 0) {
                return timed_out();
            }
            (void)set_timeout(http.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT,
                              std::min<std::chrono::milliseconds>(options.stall_time, left()));
            DWORD read = 0;
            if (!::WinHttpReadData(http.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
                DWORD code = ::GetLastError();
                if (code == ERROR_WINHTTP_TIMEOUT || code == k_socket_timed_out) {
                    return fail(failure_text(code));
                }
                return fail("응답을 끝까지 받지 못했습니다: " + error_text(code));
            }
            if (read == 0) {
                break;
            }
            if (read > request.max_bytes - received) {
                return fail("응답이 허용된 크기(" + std::to_string(request.max_bytes) + "바이트)를 넘었습니다");
            }
            received += read;
            try {
                if (auto error = request.sink({buffer.data(), read})) {
                    return fail(*error);
                }
            } catch (const std::exception& e) {
                return fail(std::string{"응답을 처리하지 못했습니다: "} + e.what());
            }
        }
        if (announced && received != *announced) {
            return fail("응답을 끝까지 받지 못했습니다: " + std::to_string(received) + "/" +
                        std::to_string(*announced) + "바이트");
        }
        return Response{200, received};
    }
}

}  // namespace norvane::update
