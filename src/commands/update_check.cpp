#include "commands/update_check.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace norvane {

namespace {

constexpr std::string_view k_dialog_title = "업데이트 확인";
constexpr std::string_view k_up_to_date_text = "현재 최신 버전을 사용 중입니다.";
constexpr std::string_view k_accept_label = "업데이트";
constexpr std::string_view k_reject_label = "나중에";
constexpr std::string_view k_no_notes_text = "릴리즈 노트가 제공되지 않았습니다.";

constexpr std::string_view k_init_failed = "업데이터 초기화 실패: ";
constexpr std::string_view k_check_failed = "업데이트 확인 실패: ";
constexpr std::string_view k_dialog_failed = "업데이트 다이얼로그 표시 실패: ";
constexpr std::string_view k_install_failed = "업데이트 설치 실패: ";

CheckError prefixed(std::string_view prefix, const std::string& error)
{
    std::string text{prefix};
    text += error;
    return CheckError{std::move(text)};
}

}  // namespace

std::string update_question_text(std::string_view current_version, const AvailableUpdate& update)
{
    std::string text = "현재 버전: ";
    text += current_version;
    text += "\n새 버전: ";
    text += update.version;
    text += "\n\n";
    text += update.notes ? std::string_view{*update.notes} : k_no_notes_text;
    text += "\n\n지금 업데이트하시겠습니까?";
    return text;
}

std::string package_update_text(std::string_view version)
{
    std::string text{version};
    text += " 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요.";
    return text;
}

CheckOutcome run_update_check(AppHandle& app, CheckMode mode)
{
    Result<Updater*> updater = app.updater();
    if (!updater) {
        return prefixed(k_init_failed, updater.error());
    }

    Result<std::optional<AvailableUpdate>> found = (*updater)->check();
    if (!found) {
        return prefixed(k_check_failed, found.error());
    }

    if (!found->has_value()) {
        if (mode == CheckMode::manual) {
            // The notice only informs; the reply is the same whether it showed or not.
            (void)app.show_dialog(platform::DialogRequest{
                std::string{k_dialog_title}, std::string{k_up_to_date_text}, std::nullopt});
        }
        return NoUpdate{};
    }

    const AvailableUpdate& update = **found;
    if ((*updater)->route() == UpdateRoute::package_manager) {
        // The program cannot replace a file the package manager owns; the
        // manual check's reply carries the same text to the status bar.
        if (mode == CheckMode::automatic) {
            app.show_status(package_update_text(update.version));
        }
        return LeftToPackageManager{update.version};
    }
    // k_app_version is kept in its canonical major.minor.patch[-pre][+build] form.
    Result<bool> accepted = app.show_dialog(platform::DialogRequest{
        std::string{k_dialog_title}, update_question_text(k_app_version, update),
        platform::DialogButtons{std::string{k_accept_label}, std::string{k_reject_label}}});
    if (!accepted) {
        return prefixed(k_dialog_failed, accepted.error());
    }
    if (!*accepted) {
        return Declined{update.version};
    }

    Result<void> installed = (*updater)->download_and_install(update);
    if (!installed) {
        // The user asked for the update and waits for it: say why it did not
        // come, or the same question simply returns at the next start.
        CheckError error = prefixed(k_install_failed, installed.error());
        (void)app.show_dialog(platform::DialogRequest{std::string{k_dialog_title}, error.text, std::nullopt});
        return error;
    }
    app.restart();
    // restart never returns; the compiler cannot see that through the virtual call.
    std::abort();
}

Result<std::string> manual_check_update(AppHandle& app)
{
    CheckOutcome outcome = run_update_check(app, CheckMode::manual);
    if (auto* error = std::get_if<CheckError>(&outcome)) {
        return fail(std::move(error->text));
    }
    if (auto* declined = std::get_if<Declined>(&outcome)) {
        return declined->version + " 버전 업데이트를 확인했습니다.";
    }
    if (auto* packaged = std::get_if<LeftToPackageManager>(&outcome)) {
        return package_update_text(packaged->version);
    }
    return std::string{"최신 버전입니다."};
}

void automatic_update_check(AppHandle& app)
{
    CheckOutcome outcome = run_update_check(app, CheckMode::automatic);
    if (auto* error = std::get_if<CheckError>(&outcome)) {
        // Error texts can quote what the server sent; keep them to one line
        // and free of terminal control bytes. One write, so the line is not
        // interleaved with other output.
        std::string line = error->text;
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                c = ' ';
            }
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace norvane
