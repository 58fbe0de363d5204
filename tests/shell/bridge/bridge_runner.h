#pragma once

// Runs the built norvane-bridge program through pipes, as the page's tests
// and outside scripts do; one implementation per platform.

#include <filesystem>
#include <string>
#include <vector>

namespace norvane::test {

struct BridgeRun {
    int exit_code = -1;
    std::vector<std::string> lines;  // standard output, line by line
    std::string errors;              // standard error
};

// Starts the bridge for a user whose home folder is `home`, feeds it `input`
// and collects its output. On Windows the user is the test machine's own
// (the known folders cannot be moved for one process) and `home` is unused.
BridgeRun run_bridge(const std::filesystem::path& home, const std::string& input);

// The Documents folder the bridge uses when run by run_bridge with `home`.
std::filesystem::path bridge_documents_folder(const std::filesystem::path& home);

}  // namespace norvane::test
