#include "shell/update/http_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/update_check.h"
#include "shell/update/build_config.h"
#include "shell/update/executable.h"
#include "shell/update/minisign.h"
#include "shell/update/semver.h"

namespace norvane::update {

namespace {

using Json = nlohmann::json;

std::string errno_text(int error) { return std::strerror(error); }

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

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

Result<void> init_libraries()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && sodium_init() >= 0; });
    if (!ready) {
        return fail("HTTP 또는 서명 확인 라이브러리를 초기화하지 못했습니다");
    }
    return {};
}

// Receives a response body piece by piece; returns an error text to stop the transfer.
using BodySink = std::function<std::optional<std::string>(std::span<const unsigned char>)>;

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

struct TransferState {
    CURL* handle = nullptr;
    const Request* request = nullptr;
    std::size_t received = 0;
    bool over_cap = false;
    long refused_status = 0;
    std::optional<std::string> sink_error;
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
        return 0;
    }
    // Enforced here because a reply without a length passes any size option.
    if (n > state.request->max_bytes - state.received) {
        state.over_cap = true;
        return 0;
    }
    state.received += n;
    // Nothing may unwind through libcurl's C frames.
    try {
        if (auto error = state.request->sink({reinterpret_cast<const unsigned char*>(data), n})) {
            state.sink_error = std::move(error);
            return 0;
        }
    } catch (const std::exception& e) {
        state.sink_error = std::string{"응답을 처리하지 못했습니다: "} + e.what();
        return 0;
    }
    return n;
}

std::string status_text(long status) { return "서버 응답 상태가 " + std::to_string(status) + "입니다"; }

class HttpUpdater final : public Updater {
public:
    HttpUpdater(UpdaterConfig config, PublicKey key, SemVer current)
        : m_config(std::move(config)), m_key(key), m_current(std::move(current))
    {
    }

    Result<std::optional<AvailableUpdate>> check() override;
    Result<void> download_and_install(const AvailableUpdate& update) override;

private:
    struct Package {
        std::string url;
        std::string signature;
    };

    Result<Response> perform(const Request& request) const;
    Result<std::optional<AvailableUpdate>> read_description(const std::string& body);

    UpdaterConfig m_config;
    PublicKey m_key;
    SemVer m_current;

    std::mutex m_mutex;                       // checks may run side by side
    std::map<std::string, Package> m_offered;  // by version text, as checked
};

Result<Response> HttpUpdater::perform(const Request& request) const
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{curl_easy_init(), &curl_easy_cleanup};
    if (!handle) {
        return fail("HTTP 요청을 준비하지 못했습니다");
    }
    std::string accept_header = "Accept: " + request.accept;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{
        curl_slist_append(nullptr, accept_header.c_str()), &curl_slist_free_all};
    std::string user_agent = "Norvane/" + m_config.current_version;

    TransferState state;
    state.handle = handle.get();
    state.request = &request;
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* h = handle.get();
    bool set = curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(m_config.limits.connect_timeout.count())) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                                static_cast<long>(m_config.limits.stall_time.count())) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count())) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes)) ==
                   CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str()) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
               curl_easy_setopt(h, CURLOPT_WRITEDATA, &state) == CURLE_OK;
    if (set && !m_config.test_ca_file.empty()) {
        set = curl_easy_setopt(h, CURLOPT_CAINFO, m_config.test_ca_file.c_str()) == CURLE_OK;
    }
    if (!set) {
        return fail("HTTP 요청을 준비하지 못했습니다");
    }

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (state.sink_error) {
        return fail(*state.sink_error);
    }
    if (state.refused_status != 0) {
        return fail(status_text(state.refused_status));
    }
    if (state.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
        return fail("응답이 허용된 크기(" + std::to_string(request.max_bytes) + "바이트)를 넘었습니다");
    }
    if (code != CURLE_OK) {
        std::string detail = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return fail("서버 응답 시간이 초과되었습니다: " + detail);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return fail("HTTPS가 아닌 주소에는 연결하지 않습니다: " + detail);
        case CURLE_TOO_MANY_REDIRECTS:
            return fail("리디렉션이 너무 많습니다: " + detail);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return fail("서버의 인증서를 확인하지 못했습니다: " + detail);
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
            return fail("응답을 끝까지 받지 못했습니다: " + detail);
        default:
            return fail("서버와 통신하지 못했습니다: " + detail);
        }
    }
    return Response{status, state.received};
}

Result<std::optional<AvailableUpdate>> HttpUpdater::check()
{
    std::string url = m_config.endpoint;
    replace_all(url, "{{target}}", m_config.target);
    replace_all(url, "{{current_version}}", m_config.current_version);

    std::string body;
    Request request{url, "application/json", m_config.limits.check_timeout, m_config.limits.max_description_bytes,
                    [&body](std::span<const unsigned char> bytes) -> std::optional<std::string> {
                        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                        return std::nullopt;
                    }};
    Result<Response> response = perform(request);
    if (!response) {
        return fail(response.error());
    }
    if (response->status == 204) {
        return std::optional<AvailableUpdate>{};
    }
    if (response->status != 200) {
        return fail(status_text(response->status));
    }
    return read_description(body);
}

Result<std::optional<AvailableUpdate>> HttpUpdater::read_description(const std::string& body)
{
    Json description = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (description.is_discarded() || !description.is_object()) {
        return fail("업데이트 정보를 JSON 객체로 읽을 수 없습니다");
    }
    auto bad_field = [](std::string_view field, std::string_view what) {
        return fail("업데이트 정보의 " + std::string{field} + " 필드가 " + std::string{what});
    };

    auto version_it = description.find("version");
    if (version_it == description.end() || !version_it->is_string()) {
        return bad_field("version", "문자열이 아닙니다");
    }
    AvailableUpdate update;
    update.version = version_it->get<std::string>();

    if (auto notes = description.find("notes"); notes != description.end() && !notes->is_null()) {
        if (!notes->is_string()) {
            return bad_field("notes", "문자열이 아닙니다");
        }
        update.notes = notes->get<std::string>();
    }
    if (auto date = description.find("pub_date"); date != description.end() && !date->is_null() &&
                                                   !date->is_string()) {
        return bad_field("pub_date", "문자열이 아닙니다");
    }
    auto platforms = description.find("platforms");
    if (platforms == description.end() || !platforms->is_object()) {
        return bad_field("platforms", "객체가 아닙니다");
    }

    Result<SemVer> offered = parse_semver(update.version);
    if (!offered) {
        return fail("업데이트 정보의 버전을 읽을 수 없습니다: " + offered.error());
    }
    if (compare_precedence(*offered, m_current) <= 0) {
        return std::optional<AvailableUpdate>{};
    }

    auto entry = platforms->find(m_config.target);
    if (entry == platforms->end()) {
        return fail("이 플랫폼(" + m_config.target + ")용 업데이트 파일이 없습니다");
    }
    if (!entry->is_object()) {
        return bad_field("platforms." + m_config.target, "객체가 아닙니다");
    }
    auto url = entry->find("url");
    auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string()) {
        return bad_field("platforms." + m_config.target + ".url", "문자열이 아닙니다");
    }
    if (signature == entry->end() || !signature->is_string()) {
        return bad_field("platforms." + m_config.target + ".signature", "문자열이 아닙니다");
    }
    if (!is_https(url->get_ref<const std::string&>())) {
        return fail("업데이트 파일 주소가 HTTPS가 아닙니다: " + url->get<std::string>());
    }

    std::lock_guard lock{m_mutex};
    m_offered[update.version] = Package{url->get<std::string>(), signature->get<std::string>()};
    return std::optional<AvailableUpdate>{std::move(update)};
}

// A file made exclusively beside the installed program; removed unless kept.
class TemporaryFile {
public:
    static Result<TemporaryFile> create_beside(const std::filesystem::path& file)
    {
        std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".update-XXXXXX")).string();
        int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return fail("설치 폴더에 임시 파일을 만들 수 없습니다 (" + file.parent_path().string() +
                        "): " + errno_text(errno));
        }
        return TemporaryFile{fd, pattern};
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_path(std::exchange(other.m_path, {}))
    {
    }
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }

    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }

    Result<void> write(std::span<const unsigned char> bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return fail("임시 파일에 쓰지 못했습니다: " + errno_text(errno));
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }

    Result<void> close()
    {
        int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0) {
            return fail("임시 파일을 닫지 못했습니다: " + errno_text(errno));
        }
        return {};
    }

    // The file now belongs to whoever renamed it.
    void keep() { m_path.clear(); }

private:
    TemporaryFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

    int m_fd = -1;
    std::filesystem::path m_path;
};

Result<void> HttpUpdater::download_and_install(const AvailableUpdate& update)
{
    Package package;
    {
        std::lock_guard lock{m_mutex};
        auto found = m_offered.find(update.version);
        if (found == m_offered.end()) {
            return fail("확인되지 않은 업데이트입니다: " + update.version);
        }
        package = found->second;
    }

    Result<Signature> signature = parse_signature(package.signature);
    if (!signature) {
        return fail(signature.error());
    }
    // Refused before anything is downloaded; checked again with the rest below.
    if (Result<void> same_key = check_key_id(m_key, *signature); !same_key) {
        return same_key;
    }

    const std::filesystem::path& installed = m_config.executable;
    struct stat old{};
    if (::stat(installed.c_str(), &old) != 0) {
        return fail("설치된 프로그램을 찾을 수 없습니다 (" + installed.string() + "): " + errno_text(errno));
    }
    if (!S_ISREG(old.st_mode)) {
        return fail("설치된 프로그램이 일반 파일이 아닙니다: " + installed.string());
    }

    Result<TemporaryFile> temporary = TemporaryFile::create_beside(installed);
    if (!temporary) {
        return fail(temporary.error());
    }
    SignatureCheck verifier{m_key, *signature};

    Request request{package.url, "application/octet-stream", m_config.limits.download_timeout,
                    m_config.limits.max_package_bytes,
                    [&](std::span<const unsigned char> bytes) -> std::optional<std::string> {
                        verifier.update(bytes);
                        if (Result<void> written = temporary->write(bytes); !written) {
                            return written.error();
                        }
                        return std::nullopt;
                    }};
    Result<Response> response = perform(request);
    if (!response) {
        return fail("업데이트 파일을 내려받지 못했습니다: " + response.error());
    }
    if (response->status != 200) {
        return fail("업데이트 파일을 내려받지 못했습니다: " + status_text(response->status));
    }
    if (response->received == 0) {
        return fail("업데이트 파일이 비어 있습니다");
    }

    // Nothing downloaded is made executable or put in place before this passes.
    if (Result<void> verified = verifier.finish(); !verified) {
        return verified;
    }

    if (::fchmod(temporary->fd(), old.st_mode & 07777) != 0) {
        return fail("업데이트 파일의 권한을 설정하지 못했습니다: " + errno_text(errno));
    }
    if (::fsync(temporary->fd()) != 0) {
        return fail("업데이트 파일을 디스크에 기록하지 못했습니다: " + errno_text(errno));
    }
    if (Result<void> closed = temporary->close(); !closed) {
        return closed;
    }
    if (::rename(temporary->path().c_str(), installed.c_str()) != 0) {
        return fail("설치된 프로그램을 바꾸지 못했습니다 (" + installed.string() + "): " + errno_text(errno));
    }
    temporary->keep();

    // The new program is in place; syncing its folder only makes the rename
    // durable sooner, so a failure here does not undo the install.
    int folder = ::open(installed.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return {};
}

}  // namespace

std::string_view current_target()
{
#if defined(__linux__)
#define NORVANE_OS "linux"
#elif defined(_WIN32)
#define NORVANE_OS "windows"
#elif defined(__APPLE__)
#define NORVANE_OS "darwin"
#else
#error "unknown operating system"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define NORVANE_ARCH "x86_64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define NORVANE_ARCH "aarch64"
#elif defined(__i386__) || defined(_M_IX86)
#define NORVANE_ARCH "i686"
#elif defined(__arm__)
#define NORVANE_ARCH "armv7"
#else
#error "unknown processor"
#endif
    return NORVANE_OS "-" NORVANE_ARCH;
#undef NORVANE_OS
#undef NORVANE_ARCH
}

Result<std::unique_ptr<Updater>> make_updater(UpdaterConfig config)
{
    if (Result<void> ready = init_libraries(); !ready) {
        return fail(ready.error());
    }
    if (!is_https(config.endpoint)) {
        return fail("업데이트 서버 주소가 HTTPS가 아닙니다: " + config.endpoint);
    }
    Result<PublicKey> key = parse_public_key(config.public_key);
    if (!key) {
        return fail(key.error());
    }
    Result<SemVer> current = parse_semver(config.current_version);
    if (!current) {
        return fail("실행 중인 버전을 읽을 수 없습니다: " + current.error());
    }
    if (config.target.empty()) {
        return fail("플랫폼 이름이 비어 있습니다");
    }
    if (!config.executable.is_absolute()) {
        return fail("설치된 프로그램의 경로가 절대 경로가 아닙니다: " + config.executable.string());
    }
    return std::unique_ptr<Updater>{std::make_unique<HttpUpdater>(std::move(config), *key, std::move(*current))};
}

Result<std::unique_ptr<Updater>> make_configured_updater()
{
    if (std::string_view{k_configured_endpoint}.empty()) {
        return fail("이 빌드에는 업데이트 서버 주소가 설정되지 않았습니다 (NORVANE_UPDATE_ENDPOINT)");
    }
    if (std::string_view{k_configured_public_key}.empty()) {
        return fail("이 빌드에는 업데이트 공개 키가 설정되지 않았습니다 (NORVANE_UPDATE_PUBKEY)");
    }
    Result<std::filesystem::path> executable = installed_executable_path();
    if (!executable) {
        return fail(executable.error());
    }
    UpdaterConfig config;
    config.endpoint = k_configured_endpoint;
    config.public_key = k_configured_public_key;
    config.target = std::string{current_target()};
    config.current_version = std::string{k_app_version};
    config.executable = std::move(*executable);
    return make_updater(std::move(config));
}

}  // namespace norvane::update
