#pragma once

#include <string>
#include <variant>

#include "app_identity.h"
#include "commands/app_handle.h"

namespace norvane {

enum class CheckMode { automatic, manual };

struct NoUpdate {};
struct Declined {
    std::string version;
};
// A newer release exists, and the system's package manager installs it.
struct LeftToPackageManager {
    std::string version;
};
struct CheckError {
    std::string text;  // already prefixed with its Korean step prefix
};
using CheckOutcome = std::variant<CheckError, NoUpdate, Declined, LeftToPackageManager>;

// One update check. An accepted and installed update restarts the program and
// does not return; an accepted update that fails to download or install is
// also shown to the user in a dialog with the error text. A program that the
// package manager updates asks nothing: the automatic check puts
// package_update_text in the status bar.
CheckOutcome run_update_check(AppHandle& app, CheckMode mode);

// The six-line question shown when `update` is offered to `current_version`.
std::string update_question_text(std::string_view current_version, const AvailableUpdate& update);

// The status text for a `version` that the system's package manager installs.
std::string package_update_text(std::string_view version);

// The manual check's reply: the status text, or the error text.
Result<std::string> manual_check_update(AppHandle& app);

// The automatic check: an error goes to standard error as one line.
void automatic_update_check(AppHandle& app);

}  // namespace norvane
