#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane::platform {

// Two labelled buttons: accept and reject.
struct DialogButtons {
    std::string accept;
    std::string reject;
};

// A message dialog with the information icon. Without `buttons` it has one OK
// button carrying the system's label.
struct DialogRequest {
    std::string title;
    std::string text;
    std::optional<DialogButtons> buttons;
};

// Why a dialog was refused on the thread that runs the event loop: it would
// wait there for an answer that only that thread can deliver.
inline constexpr std::string_view k_dialog_on_event_loop = "대화 상자는 메인 스레드에서 기다릴 수 없습니다.";

}  // namespace norvane::platform
