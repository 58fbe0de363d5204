/*
 * Turns a failure kind into the Korean sentence the page shows, appending the caller's detail for
 * the kinds that carry one.
 */
#include "store/memo_error.h"

#include <utility>

namespace norvane {

std::string MemoError::message() const
{
    // Without a default label, compilers that check enum switches can warn when a new kind has no
    // text here.
    switch (kind) {
    case Kind::DocumentsFolderNotFound:
        return "문서 폴더 경로를 찾을 수 없습니다.";
    case Kind::MemoNotFound:
        return "메모를 찾을 수 없습니다.";
    case Kind::EmptyContent:
        return "메모 내용이 비어 있습니다.";
    case Kind::EmptyTitle:
        return "메모 제목이 비어 있습니다.";
    case Kind::NoSelection:
        return "선택된 메모가 없습니다.";
    case Kind::PinnedNotReorderable:
        return "즐겨찾기 메모는 드래그 정렬 대상이 아닙니다.";
    case Kind::InvalidOrder:
        return "정렬 데이터가 유효하지 않습니다.";
    // The prefix ends in a colon and a space, so an empty `detail` leaves the message ending
    // there.
    case Kind::FileOperation:
        return "파일 작업 중 오류가 발생했습니다: " + detail;
    case Kind::Serialization:
        return "메모 데이터 직렬화 중 오류가 발생했습니다: " + detail;
    case Kind::ClipboardOperation:
        return "클립보드 작업 중 오류가 발생했습니다: " + detail;
    case Kind::InvalidRestore:
        return "되돌릴 메모 데이터가 올바르지 않습니다: " + detail;
    case Kind::MemoAlreadyExists:
        return "이미 보드에 있는 메모는 되돌릴 수 없습니다.";
    case Kind::NotConflictCopy:
        return "메모 폴더에 있는 충돌 사본이 아니어서 합칠 수 없습니다: " + detail;
    // The text says the merge succeeded, so this kind fits only a failure after it.
    case Kind::ConflictCopyNotMoved:
        return "메모는 합쳤지만 충돌 사본을 backups 폴더로 옮기지 못했습니다: " + detail;
    // Promises that nothing was saved, so it must not follow a completed write.
    case Kind::CloudProviderUnavailable:
        return "메모 파일이 OneDrive 폴더에 있어 OneDrive가 실행 중이어야 읽고 쓸 수 있습니다. "
               "OneDrive를 실행하고 로그인한 뒤 다시 시도하세요. 아무것도 저장하지 않았습니다: " + detail;
    case Kind::ProtectedFolder:
        return "Windows 보안의 제어된 폴더 액세스가 Norvane이 문서 폴더에 쓰는 것을 막아 메모 파일을 바꾸지 "
               "않았습니다. Windows 보안 > 바이러스 및 위협 방지 > 랜섬웨어 방지 관리 > 제어된 폴더 액세스를 "
               "통해 앱 허용에서 norvane.exe를 허용되는 앱으로 추가하세요: " + detail;
    }
    // Reached only when `kind` holds no listed enumerator.
    return {};
}

std::string memo_error_message(MemoError::Kind kind, std::string detail)
{
    // The returned string is independent of the temporary error.
    return MemoError{kind, std::move(detail)}.message();
}

}  // namespace norvane
