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

}  // namespace norvane::update
