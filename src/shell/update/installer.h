#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "platform/result.h"

namespace norvane::update {

// Where updates are installed and where their packages are downloaded first.
struct InstallPlace {
    std::filesystem::path executable;       // the installed program that an update replaces
    std::filesystem::path download_folder;  // where partial and checked packages are kept
};

// The download folder this platform uses for `executable` when none is given:
// beside the program on Linux (so the new build can be renamed over the old),
// a folder of the user's temporary folder on Windows.
Result<std::filesystem::path> default_download_folder(const std::filesystem::path& executable);

// A package being downloaded. Nothing of it is run or put in place before
// `install`; dropped without `install`, it removes what was written.
class StagedPackage {
public:
    virtual ~StagedPackage() = default;

    // Appends downloaded bytes; fails with a text naming the write that failed.
    virtual Result<void> write(std::span<const unsigned char> bytes) = 0;

    // Installs the whole, verified package. On Linux it replaces the program
    // (same mode, written through, renamed over it) and returns; the caller
    // restarts. On Windows it starts the installer in silent mode and ends this
    // program without returning: the installer replaces it and starts the new
    // one. On failure the installed program is as it was.
    virtual Result<void> install() = 0;
};

// Makes room for a package in `place.download_folder`; fails when the
// installed program is missing or the folder cannot take a file.
Result<std::unique_ptr<StagedPackage>> stage_package(const InstallPlace& place);

// Removes the partial or finished packages that an earlier run left in the
// download folder; ones still being written by a running check stay. Failures
// are left for the next check.
void remove_stale_packages(const InstallPlace& place);

}  // namespace norvane::update
