/*
 * Performs one blocking HTTPS GET with libcurl. fetch sets every option first, then
 * curl_easy_perform calls on_body for each body piece, which passes it to a BodyIntake. The
 * callback can tell libcurl only to stop, so it leaves the reason in a TransferState. After the
 * transfer fetch reads that state before libcurl's own code, which would merely report a failed
 * write.
 */
#include "shell/update/transport.h"

#include <curl/curl.h>
#include <sodium.h>

#include <memory>
#include <mutex>

namespace norvane::update {

namespace {

// Links fetch with its callback for one transfer; both pointers are borrowed from fetch's locals.
struct TransferState {
    CURL* handle = nullptr;
    BodyIntake* intake = nullptr;
    // Zero means that no body was refused.
    long refused_status = 0;
    std::optional<std::string> body_error;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& state = *static_cast<TransferState*>(user);
    std::size_t n = size * count;

    // A body is only ever taken from a 200 answer; anything else is stopped at once.
    long status = 0;
    curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        state.refused_status = status;
        // Returning fewer bytes than were offered makes libcurl abort the transfer.
        return 0;
    }
    // Nothing may unwind through libcurl's C frames: the intake catches the sink's exceptions.
    if (auto error = state.intake->take({reinterpret_cast<const unsigned char*>(data), n})) {
        state.body_error = std::move(error);
        return 0;
    }
    return n;
}

}  // namespace

Result<void> init_transport()
{
    static std::once_flag once;
    static bool ready = false;
    // Runs once per process, and a failure is remembered rather than retried. sodium_init returns
    // 1 when the library was already started, so any value from 0 up is success.
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && sodium_init() >= 0; });
    if (!ready) {
        return fail("HTTP 또는 서명 확인 라이브러리를 초기화하지 못했습니다");
    }
    return {};
}

Result<Response> fetch(const Request& request, const TransportOptions& options)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{curl_easy_init(), &curl_easy_cleanup};
    if (!handle) {
        return fail(fault_text(Fault::cannot_prepare, {}));
    }
    std::string accept_header = "Accept: " + request.accept;
    // libcurl does not copy the header list, so it has to stay alive until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{
        curl_slist_append(nullptr, accept_header.c_str()), &curl_slist_free_all};

    BodyIntake intake{request};
    TransferState state;
    state.handle = handle.get();
    state.intake = &intake;
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* h = handle.get();
    // The chain stops at the first option that fails, and then nothing is sent, so a transfer
    // never runs without its https restriction, certificate checks or time limits. The protocol is
    // limited separately for the first address and for redirects. NOSIGNAL keeps libcurl's
    // timeouts from using signals, which would be unsuitable in a threaded program. `state`,
    // `headers` and `error_buffer` are passed by pointer and must outlive the transfer.
    bool set = curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count())) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_time.count())) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count())) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes)) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEDATA, &state) == CURLE_OK;
    // This replaces the default CA file, so it is set only when a path was given.
    if (set && !options.test_ca_file.empty()) {
        set = curl_easy_setopt(h, CURLOPT_CAINFO, options.test_ca_file.c_str()) == CURLE_OK;
    }
    if (!set) {
        return fail(fault_text(Fault::cannot_prepare, {}));
    }

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    // The order matters: a sink error or a refused status also makes `code` a write error. A 404
    // with a body, for example, stops in on_body and is reported here by its status.
    if (state.body_error) {
        return fail(*state.body_error);
    }
    if (state.refused_status != 0) {
        return fail(status_text(state.refused_status));
    }
    // libcurl saw an announced length above the limit; the text is the same one that the intake
    // gives for a body that grows too large.
    if (code == CURLE_FILESIZE_EXCEEDED) {
        return fail(too_large_text(request.max_bytes));
    }
    if (code != CURLE_OK) {
        // libcurl may leave the buffer empty, in which case its general text for the code is used.
        std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return fail(fault_text(Fault::timed_out, detail));
        case CURLE_UNSUPPORTED_PROTOCOL:
            return fail(fault_text(Fault::not_https, detail));
        case CURLE_TOO_MANY_REDIRECTS:
            return fail(fault_text(Fault::too_many_redirects, detail));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return fail(fault_text(Fault::certificate, detail));
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            return fail(fault_text(Fault::cut_short, detail));
        default:
            return fail(fault_text(Fault::no_exchange, detail));
        }
    }
    // For a 204 there is no body, so on_body never ran and the received count is 0.
    return Response{status, intake.received()};
}

}  // namespace norvane::update
