/*
 * Performs one HTTPS GET through synchronous WinHTTP calls. fetch opens a session, then loops once
 * per address: crack splits and checks the URL, a request is sent, and a redirect's target goes
 * through resolve_location into the next round. A 200 answer enters the read loop, which feeds
 * each piece to a BodyIntake. One deadline, fixed at the start, covers all rounds and the body
 * together. The handles close themselves in reverse order of opening: request, connection,
 * session.
 */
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

// unique_ptr skips the deleter for null, so a failed open needs no special handling.
struct HandleCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring widen(std::string_view text)
{
    // A conversion without a result becomes an empty string instead of an error.
    return platform::win32::to_utf16_exact(text).value_or(std::wstring{});
}

std::string narrow(std::wstring_view text) { return platform::win32::to_utf8(text); }

// WinHTTP's own text for `code` when it has one (its numbers are not the
// system's), else the system's.
std::string error_text(DWORD code)
{
    return platform::win32::os_error_text(code, ::GetModuleHandleW(L"winhttp.dll"));
}

// What a failed WinHTTP call means to the user, in the words the other
// platform's transport uses for the same fault.
std::string failure_text(DWORD code)
{
    std::string detail = error_text(code);
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case k_socket_timed_out:
        return fault_text(Fault::timed_out, detail);
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return fault_text(Fault::certificate, detail);
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return fault_text(Fault::connection_lost, detail);
    default:
        return fault_text(Fault::no_exchange, detail);
    }
}

// A redirect's Location, made absolute against the address it came from.
std::string resolve_location(const std::string& base, const std::string& location)
{
    if (location.find("://") != std::string::npos) {
        return location;
    }
    // The base has already passed crack, so it contains "://"; the search for the path starts
    // behind it, or it would find the slashes of the scheme.
    std::size_t authority = base.find("://") + 3;
    std::size_t path = base.find('/', authority);
    std::string origin = base.substr(0, path);
    // Must come before the test for a single slash, which would match as well. Such a location
    // names a new host and takes over only the scheme with its colon.
    if (location.starts_with("//")) {
        return base.substr(0, base.find("://") + 1) + location;
    }
    if (location.starts_with("/")) {
        return origin + location;
    }
    // The query and fragment are cut first, so that a slash inside them is not taken for the end
    // of the folder. From the path "/a/b?x=/c", the location "d" leads to "/a/d".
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
    // Checked for the first address and every redirect, before a connection handle exists for it.
    if (!is_https(url)) {
        return fail(fault_text(Fault::not_https, url));
    }
    std::wstring wide = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHTTP to point into `wide` instead of copying.
    // These pieces are not null-terminated, so they are copied below by length while `wide` is
    // still alive.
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
    // The query comes separately from the path and has to be joined again, or the request would
    // lose it.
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
    // The remaining time can reach zero between the caller's check and this call, so at least 1 ms
    // is set; the upper bound keeps the value within a positive 32-bit range.
    DWORD value = static_cast<DWORD>(std::clamp<long long>(time.count(), 1, 0x7fffffff));
    return ::WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

std::optional<std::wstring> header_text(HINTERNET request, DWORD query)
{
    // The first call has no buffer and is expected to fail, leaving the needed size in bytes. A
    // different error, such as a missing header, means there is no value.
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
    // The first size includes the terminator and the second does not. For "1234" they are 10 and 8
    // bytes, so the five characters shrink to four.
    value.resize(size / sizeof(wchar_t));
    return value;
}

bool is_redirect(DWORD status)
{
    // Just the statuses that send the client to another address; 304, for one, is not among them.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Result<void> init_transport()
{
    static std::once_flag once;
    static bool ready = false;
    // Only libsodium needs a start for the whole process; fetch opens its own WinHTTP session each
    // time.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready) {
        return fail("서명 확인 라이브러리를 초기화하지 못했습니다");
    }
    return {};
}

Result<Response> fetch(const Request& request, const TransportOptions& options)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock is not moved by changes of the system time, and since the deadline is set
    // before the loop, redirects cannot extend it.
    const Clock::time_point deadline = Clock::now() + request.total_timeout;
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    auto timed_out = [&] {
        // Reports the configured limit, not the time that actually passed.
        return fail(fault_text(Fault::timed_out, std::to_string(request.total_timeout.count()) + "ms"));
    };

    // The last argument leaves out the asynchronous flag, so the calls below block until they
    // finish or time out.
    Handle session{::WinHttpOpen(widen(options.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session) {
        return fail(fault_text(Fault::cannot_prepare, error_text(::GetLastError())));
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
        return fail(fault_text(Fault::cannot_prepare, error_text(::GetLastError())));
    }

    const std::wstring accept = widen(request.accept);
    // WinHTTP expects a null-terminated array of strings; `accept` owns the text and must live as
    // long as the array is used.
    const wchar_t* accept_types[] = {accept.c_str(), nullptr};
    std::string url = request.url;
    // There is no loop condition: a redirect is the only way into another round, and everything
    // else returns. `redirects` counts those already followed.
    for (int redirects = 0;; ++redirects) {
        Result<Address> address = crack(url);
        if (!address) {
            return fail(address.error());
        }
        // This only prepares a handle; the server is first contacted when the request is sent, so
        // network faults show up there.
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
        // A failure ends the fetch, because WinHTTP would otherwise follow redirects itself, past
        // the check in crack.
        if (!::WinHttpSetOption(http.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects)) {
            return fail(fault_text(Fault::cannot_prepare, error_text(::GetLastError())));
        }
        // Time used by earlier rounds counts, so a chain of slow redirects stops here before
        // another request goes out.
        if (left().count() <= 0) {
            return timed_out();
        }
        (void)set_timeout(http.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                          std::min<std::chrono::milliseconds>(options.stall_time, left()));
        // The receive runs only if the send succeeded, so the error code read below belongs to the
        // call that failed.
        if (!::WinHttpSendRequest(http.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !::WinHttpReceiveResponse(http.get(), nullptr)) {
            return fail(failure_text(::GetLastError()));
        }

        DWORD status = 0;
        DWORD size = sizeof status;
        // The number flag makes WinHTTP write the status as a DWORD instead of text.
        if (!::WinHttpQueryHeaders(http.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
            return fail(failure_text(::GetLastError()));
        }
        if (is_redirect(status)) {
            std::optional<std::wstring> location = header_text(http.get(), WINHTTP_QUERY_LOCATION);
            // Without a target there is nothing to follow, so the redirect's own status becomes
            // the error.
            if (!location) {
                return fail(status_text(status));
            }
            // The first answer arrives with a count of 0, so five redirects are followed and a
            // sixth is refused.
            if (redirects == k_max_redirects) {
                return fail(fault_text(Fault::too_many_redirects, std::to_string(redirects) + "번"));
            }
            // Resolved against the address just asked, not the one the request began with.
            url = resolve_location(url, narrow(*location));
            continue;
        }
        // A body is only ever taken from a 200 answer.
        if (status != 200) {
            return Response{static_cast<long>(status), 0};
        }

        // Stays empty when the answer announces no length; then the intake alone bounds the size,
        // and the completeness check at the end is skipped.
        std::optional<std::uint64_t> announced;
        if (std::optional<std::wstring> length = header_text(http.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
            try {
                // Throws for text that does not start with a number and for one beyond 64 bits;
                // both end the fetch before any body is read.
                announced = std::stoull(*length);
            } catch (const std::exception&) {
                return fail("응답의 길이를 읽을 수 없습니다: " + narrow(*length));
            }
            // Refuses an oversized body before its first byte; the intake still counts what really
            // arrives.
            if (*announced > request.max_bytes) {
                return fail(too_large_text(request.max_bytes));
            }
        }

        // A synchronous receive waits at most the stall time, and each is
        // started only while the total time lasts, so a transfer ends by the
        // deadline plus one stall time at the latest.
        std::vector<unsigned char> buffer(64 * 1024);
        BodyIntake intake{request};
        while (true) {
            if (left().count() <= 0) {
                return timed_out();
            }
            (void)set_timeout(http.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT,
                              std::min<std::chrono::milliseconds>(options.stall_time, left()));
            DWORD read = 0;
            if (!::WinHttpReadData(http.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
                DWORD code = ::GetLastError();
                // Timeouts keep their own text; another read error at this point means that a body
                // already begun did not arrive whole.
                if (code == ERROR_WINHTTP_TIMEOUT || code == k_socket_timed_out) {
                    return fail(failure_text(code));
                }
                return fail(fault_text(Fault::cut_short, error_text(code)));
            }
            // A successful read of zero bytes marks the end of the body.
            if (read == 0) {
                break;
            }
            if (auto error = intake.take({buffer.data(), read})) {
                return fail(*error);
            }
        }
        // The end of the data alone does not prove a whole body, so the count is compared with the
        // announced length: 700 of 1000 bytes fails with "700/1000" in its detail.
        if (announced && intake.received() != *announced) {
            return fail(fault_text(Fault::cut_short, std::to_string(intake.received()) + "/" +
                                                          std::to_string(*announced) + "바이트"));
        }
        return Response{200, intake.received()};
    }
}

}  // namespace norvane::update
