#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace norvane::update {

// Receives a response body piece by piece; returns an error text to stop the transfer.
using BodySink = std::function<std::optional<std::string>(std::span<const unsigned char>)>;

// What every request of one updater shares.
struct TransportOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::seconds stall_time{30};  // slower than one byte a second this long ends a transfer
    std::string user_agent;
    std::filesystem::path test_ca_file;  // Linux tests only: the CA that signed the test server; empty otherwise
};

// One GET over HTTPS. Only a 200 answer's body reaches `sink`.
struct Request {
    std::string url;
    std::string accept;
    std::chrono::milliseconds total_timeout;
    std::size_t max_bytes;
    BodySink sink;
};

struct Response {
    long status = 0;
    std::size_t received = 0;
};

// Readies the HTTP and signature libraries once per process; fails when either cannot start.
Result<void> init_transport();

// Fetches `request.url` over HTTPS only, redirects included, with the system's
// certificate checks, and the connect time, stalls, total time and size bounded.
// Answers 200 and 204 come back as a Response; any other status, a transport
// fault, a sink error or a bound crossed is an error text.
Result<Response> fetch(const Request& request, const TransportOptions& options);

// True when `url` starts with https:// (in any letter case) and has more after it.
bool is_https(std::string_view url);

// The error text for an HTTP status that is no answer.
std::string status_text(long status);

// What each transport says of the same fault, so that the user reads the same
// words on every platform; each text is followed by the transport's detail.
enum class Fault {
    cannot_prepare,      // the request could not be set up
    timed_out,
    certificate,         // the server's certificate was not accepted
    cut_short,           // the answer ended before its end
    not_https,
    too_many_redirects,
    connection_lost,
    no_exchange,         // any other fault on the way
};
std::string fault_text(Fault fault, std::string_view detail);

// The text for a body larger than `max_bytes`.
std::string too_large_text(std::size_t max_bytes);

// The body of one 200 answer as it arrives: each piece is counted against the
// request's byte budget (enforced here, since an answer without a length
// passes any limit set before it) and handed to the request's sink, whose
// exceptions end the transfer rather than unwind through the transport.
class BodyIntake {
public:
    explicit BodyIntake(const Request& request) : m_request(request) {}

    // Nothing to go on; else the text that ends the transfer: the budget
    // crossed, or the sink's own error.
    std::optional<std::string> take(std::span<const unsigned char> piece);

    std::size_t received() const { return m_received; }

private:
    const Request& m_request;
    std::size_t m_received = 0;
};

}  // namespace norvane::update
