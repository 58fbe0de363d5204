/*
 * Asks an update server for a release, then downloads, verifies and installs it.
 * make_configured_updater fills a config from the build's settings and hands it to make_updater,
 * which validates it before building an HttpUpdater. On the self-replacing route, check() records
 * each offered package by version, and download_and_install() accepts only a version recorded that
 * way by the same object. Downloaded chunks go to the signature verifier and the staged file
 * together, and the install starts only once the signature passes. A mutex guards the recorded
 * offers, which both methods use.
 */
#include "shell/update/http_updater.h"

#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "commands/update_check.h"
#include "shell/update/build_config.h"
#include "shell/update/executable.h"
#include "shell/update/installer.h"
#include "shell/update/minisign.h"
#include "shell/update/package_check.h"
#include "shell/update/semver.h"
#include "shell/update/transport.h"
#include "shell/update/update_description.h"

namespace norvane::update {

namespace {

// Searching resumes after the inserted text, so a value that itself contains `from` is not
// expanded again. `from` must not be empty: it would match at every position, and the loop would
// not end while `to` has text.
void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The updater: the description over HTTPS, the package checked against its
// minisign signature while it downloads, then handed to the installer.
class HttpUpdater final : public Updater {
public:
    HttpUpdater(UpdaterConfig config, PublicKey key, SemVer current, InstallPlace place)
        : m_config(std::move(config)), m_key(key), m_current(std::move(current)), m_place(std::move(place))
    {
        // These read m_config because `config` has already been moved from.
        m_transport.connect_timeout = m_config.limits.connect_timeout;
        m_transport.stall_time = m_config.limits.stall_time;
        m_transport.user_agent = "Norvane/" + m_config.current_version;
        m_transport.test_ca_file = m_config.test_ca_file;
    }

    Result<std::optional<AvailableUpdate>> check() override;
    Result<void> download_and_install(const AvailableUpdate& update) override;
    UpdateRoute route() const override { return m_config.route; }

private:
    UpdaterConfig m_config;
    PublicKey m_key;
    SemVer m_current;
    InstallPlace m_place;
    TransportOptions m_transport;

    std::mutex m_mutex;                              // checks may run side by side
    std::map<std::string, OfferedPackage> m_offered;  // by version text, as checked
};

Result<std::optional<AvailableUpdate>> HttpUpdater::check()
{
    // Packages are only ever downloaded after a check, so what an earlier run
    // left behind (a closed window, a crash, an installer that has finished)
    // goes now. A folder of the package manager's never holds one.
    if (m_config.route == UpdateRoute::replace_self) {
        remove_stale_packages(m_place);
    }

    std::string url = m_config.endpoint;
    replace_all(url, "{{target}}", m_config.target);
    replace_all(url, "{{current_version}}", m_config.current_version);

    std::string body;
    Request request{url, "application/json", m_config.limits.check_timeout, m_config.limits.max_description_bytes,
                    [&body](std::span<const unsigned char> bytes) -> std::optional<std::string> {
                        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                        return std::nullopt;
                    }};
    Result<Response> response = fetch(request, m_transport);
    if (!response) {
        return fail(response.error());
    }
    // The status goes in with the body instead of being tested here, so the description reader
    // decides what each status means.
    Result<std::optional<Offer>> offer = read_update_description(response->status, body, m_config.target, m_current);
    if (!offer) {
        return fail(offer.error());
    }
    // No offer is a successful result with an empty optional, distinct from a failed check.
    if (!offer->has_value()) {
        return std::optional<AvailableUpdate>{};
    }
    if (m_config.route == UpdateRoute::package_manager) {
        // Nothing is downloaded on this route, so the signature is the only
        // proof that the release exists: the user is sent to the package
        // manager only for a version signed for this platform.
        const Offer& offered = **offer;
        // Only the start of the check is needed: its result is tested for failure and then
        // dropped, as no package bytes will follow.
        Result<SignatureCheck> signed_release = start_package_check(
            m_key, offered.package.signature, ExpectedRelease{offered.update.version, m_config.target, m_current});
        if (!signed_release) {
            return fail(signed_release.error());
        }
        return std::optional<AvailableUpdate>{std::move((*offer)->update)};
    }
    // Locked only after the network work, so checks running side by side do not wait for each
    // other's transfers.
    std::lock_guard lock{m_mutex};
    // A later check of the same version overwrites the entry, so the newest URL and signature win.
    // The package is copied and the version read before the next line moves the update out.
    m_offered[(*offer)->update.version] = (*offer)->package;
    return std::optional<AvailableUpdate>{std::move((*offer)->update)};
}

Result<void> HttpUpdater::download_and_install(const AvailableUpdate& update)
{
    if (m_config.route == UpdateRoute::package_manager) {
        return fail("패키지로 설치된 프로그램은 시스템의 패키지 관리자가 업데이트합니다");
    }
    OfferedPackage package;
    {
        // The package is copied out under the lock, which is then released. The long download
        // blocks no check, and a check that overwrites the entry meanwhile does not affect this
        // one.
        std::lock_guard lock{m_mutex};
        // Only the version of `update` is used; the URL and signature come from the recorded
        // offer, not from the caller.
        auto found = m_offered.find(update.version);
        if (found == m_offered.end()) {
            return fail("확인되지 않은 업데이트입니다: " + update.version);
        }
        package = found->second;
    }

    // A package signed for another product, platform or version is refused
    // before anything is downloaded or written.
    Result<SignatureCheck> verifier =
        start_package_check(m_key, package.signature, ExpectedRelease{update.version, m_config.target, m_current});
    if (!verifier) {
        return fail(verifier.error());
    }

    // From here on, every early return destroys the staged package, which removes the partial
    // file.
    Result<std::unique_ptr<StagedPackage>> staged = stage_package(m_place);
    if (!staged) {
        return fail(staged.error());
    }

    Request request{package.url, "application/octet-stream", m_config.limits.download_timeout,
                    m_config.limits.max_package_bytes,
                    [&](std::span<const unsigned char> bytes) -> std::optional<std::string> {
                        // The verifier and the file get the same chunks in the same order, so the
                        // verdict of finish() applies to the bytes that were written.
                        verifier->update(bytes);
                        // A failed write, such as on a full disk, is handed back as the callback's
                        // error text; nullopt reports no error.
                        if (Result<void> written = (*staged)->write(bytes); !written) {
                            return written.error();
                        }
                        return std::nullopt;
                    }};
    Result<Response> response = fetch(request, m_transport);
    if (!response) {
        return fail("업데이트 파일을 내려받지 못했습니다: " + response.error());
    }
    // Unlike in check(), only 200 is accepted here, so the body of an error page is never treated
    // as a package.
    if (response->status != 200) {
        return fail("업데이트 파일을 내려받지 못했습니다: " + status_text(response->status));
    }
    // Tested before the signature so that an empty reply gets its own message.
    if (response->received == 0) {
        return fail("업데이트 파일이 비어 있습니다");
    }

    // Nothing downloaded is made executable, put in place or run before this passes.
    if (Result<void> verified = verifier->finish(); !verified) {
        return verified;
    }
    // On Linux this returns after the file is replaced and the caller restarts. On Windows a
    // successful install ends the process here, so a return means failure.
    return (*staged)->install();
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
    // The adjacent literals join at compile time, for example into "linux-x86_64". The returned
    // view points to static storage and stays valid for the whole run.
    return NORVANE_OS "-" NORVANE_ARCH;
#undef NORVANE_OS
#undef NORVANE_ARCH
}

Result<std::unique_ptr<Updater>> make_updater(UpdaterConfig config)
{
    if (Result<void> ready = init_transport(); !ready) {
        return fail(ready.error());
    }
    // Tested on the template before placeholders are filled in, so the scheme must be written out
    // in the endpoint itself.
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
    // The Linux download folder is derived from this path, so a relative one would depend on the
    // working directory.
    if (!config.executable.is_absolute()) {
        return fail("설치된 프로그램의 경로가 절대 경로가 아닙니다: " + config.executable.string());
    }
    // The paths are copied, not moved, because `config` is still read below and then handed over
    // whole. A download folder set by the caller is kept; only an empty one is replaced by the
    // platform's.
    InstallPlace place{config.executable, config.download_folder};
    if (place.download_folder.empty()) {
        Result<std::filesystem::path> folder = default_download_folder(config.executable);
        if (!folder) {
            return fail(folder.error());
        }
        place.download_folder = std::move(*folder);
    }
    return std::unique_ptr<Updater>{
        std::make_unique<HttpUpdater>(std::move(config), *key, std::move(*current), std::move(place))};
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
    // The route must be worked out before the next line moves the path away. The limits and
    // download folder keep their defaults, so make_updater picks the folder.
    config.route = update_route_for(*executable);
    config.executable = std::move(*executable);
    return make_updater(std::move(config));
}

}  // namespace norvane::update
