/*
 * Checks the Korean text shown for the listed error kinds, running one table through both ways of
 * getting a message: the message() method of a MemoError and the free function memo_error_message.
 */
#include "store/memo_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(MemoError, EachKindHasItsMessage)
{
    using Kind = MemoError::Kind;
    // One row is a kind, the detail passed along with it, and the whole text expected back, so a
    // changed space or colon fails too.
    struct Case {
        Kind kind;
        std::string detail;
        std::string want;
    };
    // Rows with an empty detail expect a fixed sentence, apart from the second FileOperation row.
    // That one shows the separator stays when there is nothing to put after it, so its text ends
    // in a colon and a space.
    const std::vector<Case> cases = {
        {Kind::DocumentsFolderNotFound, "", "문서 폴더 경로를 찾을 수 없습니다."},
        {Kind::MemoNotFound, "", "메모를 찾을 수 없습니다."},
        {Kind::EmptyContent, "", "메모 내용이 비어 있습니다."},
        {Kind::EmptyTitle, "", "메모 제목이 비어 있습니다."},
        {Kind::NoSelection, "", "선택된 메모가 없습니다."},
        {Kind::PinnedNotReorderable, "", "즐겨찾기 메모는 드래그 정렬 대상이 아닙니다."},
        {Kind::InvalidOrder, "", "정렬 데이터가 유효하지 않습니다."},
        {Kind::FileOperation, "No such file or directory (os error 2)",
         "파일 작업 중 오류가 발생했습니다: No such file or directory (os error 2)"},
        {Kind::Serialization, "EOF while parsing a value at line 1 column 0",
         "메모 데이터 직렬화 중 오류가 발생했습니다: EOF while parsing a value at line 1 column 0"},
        {Kind::ClipboardOperation, "no display", "클립보드 작업 중 오류가 발생했습니다: no display"},
        {Kind::FileOperation, "", "파일 작업 중 오류가 발생했습니다: "},
        {Kind::InvalidRestore, "missing field `content` at line 1 column 9",
         "되돌릴 메모 데이터가 올바르지 않습니다: missing field `content` at line 1 column 9"},
        {Kind::MemoAlreadyExists, "", "이미 보드에 있는 메모는 되돌릴 수 없습니다."},
        {Kind::NotConflictCopy, "../memos.json",
         "메모 폴더에 있는 충돌 사본이 아니어서 합칠 수 없습니다: ../memos.json"},
        {Kind::ConflictCopyNotMoved, "Permission denied (os error 13)",
         "메모는 합쳤지만 충돌 사본을 backups 폴더로 옮기지 못했습니다: Permission denied (os error 13)"},
        {Kind::CloudProviderUnavailable, "The cloud file provider is not running. (os error 362)",
         "메모 파일이 OneDrive 폴더에 있어 OneDrive가 실행 중이어야 읽고 쓸 수 있습니다. OneDrive를 실행하고 "
         "로그인한 뒤 다시 시도하세요. 아무것도 저장하지 않았습니다: The cloud file provider is not running. (os "
         "error 362)"},
        {Kind::ProtectedFolder, "Access is denied. (os error 5)",
         "Windows 보안의 제어된 폴더 액세스가 Norvane이 문서 폴더에 쓰는 것을 막아 메모 파일을 바꾸지 않았습니다. "
         "Windows 보안 > 바이러스 및 위협 방지 > 랜섬웨어 방지 관리 > 제어된 폴더 액세스를 통해 앱 허용에서 "
         "norvane.exe를 허용되는 앱으로 추가하세요: Access is denied. (os error 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping: without them the comma between kind and detail would split the macro argument.
        EXPECT_EQ((MemoError{c.kind, c.detail}.message()), c.want);
        EXPECT_EQ(memo_error_message(c.kind, c.detail), c.want);
    }
}

}  // namespace
}  // namespace norvane
