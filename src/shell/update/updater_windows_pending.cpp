// The Windows build has no update transport or installer yet (libcurl has no
// mingw build here; WinHTTP and the installer replace this file). Everything
// else of the updater is built and tested as it is; making an updater fails
// here, with a text that says why.

#include "shell/update/installer.h"
#include "shell/update/transport.h"

namespace norvane::update {

namespace {

constexpr const char* k_not_yet = "이 Windows 빌드에는 업데이트 기능이 아직 없습니다";

}  // namespace

Result<void> init_transport()
{
    return fail(k_not_yet);
}

Result<Response> fetch(const Request&, const TransportOptions&)
{
    return fail(k_not_yet);
}

Result<std::filesystem::path> default_download_folder(const std::filesystem::path&)
{
    return fail(k_not_yet);
}

Result<std::unique_ptr<StagedPackage>> stage_package(const InstallPlace&)
{
    return fail(k_not_yet);
}

void remove_stale_packages(const InstallPlace&) {}

}  // namespace norvane::update
