// The store's file access on Windows: the crash-safe replace, whole-file
// reads, folders, and the system's texts, on real files under wine or Windows.

#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win32_text.h"
#include "temp_folder.h"

namespace norvane::platform {
namespace {

namespace fs = std::filesystem;

// Reads through the long path form, so the targets beyond MAX_PATH open too, and in binary mode,
// so line breaks are compared as stored. A file that cannot be opened reads as empty.
std::string read_bytes(const fs::path& path)
{
    std::ifstream in(fs::path(win32::long_path(path)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content in place. The stream closes on return, so no handle of the test's own
// is left to get in the way of a later replace.
void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(fs::path(win32::long_path(path)), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::wstring> names_in(const fs::path& folder)
{
    // FindFirstFileW takes the \\?\ form; the C runtime's folder listing does not.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found {};
    HANDLE search = ::FindFirstFileW(win32::long_path(folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // Every folder lists itself and its parent, which are not files left behind.
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // The system's listing order is not relied on; callers compare with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// Opens `path` the way another program might, with the given sharing.
HANDLE open_with_sharing(const fs::path& path, DWORD share)
{
    // share says what others may do while this handle is open. Without FILE_SHARE_DELETE, for one,
    // nobody else can rename or delete the file.
    return ::CreateFileW(win32::long_path(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The set-up a case leaves running while the replace happens; its result is
// undone (handles closed, attributes reset) by the returned function.
using Arrange = std::function<std::function<void()>(const fs::path& target)>;

// One row of the replace table. The target is a function and not a path, because the root folder
// is created only when the case runs.
struct ReplaceCase {
    const char* name;
    fs::path (*target)(const fs::path& root);
    Arrange arrange;
    DWORD error;  // ERROR_SUCCESS when the replace must succeed
};

fs::path plain_target(const fs::path& root) { return root / L"memos.json"; }

fs::path korean_target(const fs::path& root) { return root / L"문서 폴더" / L"메모 저장소.json"; }

// Deeper than MAX_PATH (260) allows without the \\?\ form.
fs::path long_target(const fs::path& root)
{
    fs::path folder = root;
    // Six folders named with 50 times a, b, c and so on up to f. With separators they add 306
    // characters to the root, past 260 in total, while each single name stays within the usual
    // limit of 255.
    for (int i = 0; i < 6; ++i) folder /= std::wstring(50, static_cast<wchar_t>(L'a' + i));
    return folder / L"memos.json";
}

// For rows that start without a target or leave nothing running; it returns an empty undo, so the
// test can call undo in every case.
std::function<void()> nothing_to_undo(const fs::path&) { return [] {}; }

std::function<void()> old_file(const fs::path& target)
{
    write_bytes(target, "old content");
    return [] {};
}

// Opens the old file as another program would and lets go after 300 ms,
// well within the replace's retries.
std::function<void()> hold_for_a_moment(const fs::path& target, DWORD share)
{
    // The file must exist first, because the handle is opened with OPEN_EXISTING.
    old_file(target);
    HANDLE reader = open_with_sharing(target, share);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    // std::function needs a copyable callable and std::thread can only be moved, so the thread is
    // held through a shared pointer.
    auto release = std::make_shared<std::thread>([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::CloseHandle(reader);
    });
    // The undo waits for the thread, so the handle is closed before the test reads the file.
    return [release] { release->join(); };
}

// The system refuses to replace a file in use with a sharing violation or
// with access denied (Windows versions and wine differ); either will do.
bool is_refusal(const std::string& message, DWORD expected)
{
    // The exact expected text passes. The second spelling is accepted only where a sharing
    // violation was expected, so the read-only row must report access denied itself.
    if (message == win32::os_error_text(expected)) return true;
    return expected == ERROR_SHARING_VIOLATION && message == win32::os_error_text(ERROR_ACCESS_DENIED);
}

TEST(WindowsReplace, Table)
{
    const std::vector<ReplaceCase> cases = {
        {"missing target", plain_target, nothing_to_undo, ERROR_SUCCESS},
        {"existing target", plain_target, old_file, ERROR_SUCCESS},
        {"a reader that shares everything holds the file for a moment", plain_target,
         [](const fs::path& target) { return hold_for_a_moment(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE); },
         ERROR_SUCCESS},
        {"a reader that shares only reading holds the file for a moment", plain_target,
         [](const fs::path& target) { return hold_for_a_moment(target, FILE_SHARE_READ); }, ERROR_SUCCESS},
        {"a reader keeps the file open throughout", plain_target,
         [](const fs::path& target) {
             // The reader shares everything, even deletion, yet stays open through every retry, so
             // the replace has to give up and leave the old file.
             old_file(target);
             HANDLE reader = open_with_sharing(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
             EXPECT_NE(reader, INVALID_HANDLE_VALUE);
             return std::function<void()>([reader] { ::CloseHandle(reader); });
         },
         ERROR_SHARING_VIOLATION},
        {"read-only target", plain_target,
         [](const fs::path& target) {
             old_file(target);
             ::SetFileAttributesW(win32::long_path(target).c_str(), FILE_ATTRIBUTE_READONLY);
             // The attribute is cleared again because Windows refuses to delete a read-only file,
             // which would get in the way of removing the folder.
             return std::function<void()>(
                 [target] { ::SetFileAttributesW(win32::long_path(target).c_str(), FILE_ATTRIBUTE_NORMAL); });
         },
         ERROR_ACCESS_DENIED},
        {"Korean names with spaces", korean_target, old_file, ERROR_SUCCESS},
        {"a path longer than MAX_PATH", long_target, old_file, ERROR_SUCCESS},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder root("norvane-replace");
        const fs::path target = c.target(root.path());
        // The Korean and the long target lie in folders that do not exist yet, and the arrange
        // step writes into them.
        ASSERT_TRUE(create_folders(target.parent_path()).has_value());
        const std::string text = "[\n  {\"title\": \"새 메모\"}\n]\n";
        std::function<void()> undo = c.arrange(target);
        // Taken after the arrange step and before the replace: "old content" for rows with an old
        // file, empty for a missing target.
        const std::string before = file_exists(target).value_or(false) ? read_bytes(target) : "";
        const auto replaced = replace_file_atomically(target, text);
        // Runs before any check, so a failed ASSERT cannot leave a handle open or a thread
        // unjoined.
        undo();

        if (c.error == ERROR_SUCCESS) {
            ASSERT_TRUE(replaced.has_value()) << replaced.error().text;
            EXPECT_EQ(read_bytes(target), text);
            auto read = read_text_file(target);
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(read->text, text);
            // What the replace reports is what a later read finds.
            EXPECT_EQ(read->identity, *replaced);
        } else {
            ASSERT_FALSE(replaced.has_value());
            // The error also says whether the target was replaced; here the caller must learn that
            // the old file still stands.
            EXPECT_EQ(replaced.error().replaced, Replaced::no);
            EXPECT_TRUE(is_refusal(replaced.error().text, c.error)) << replaced.error().text;
            EXPECT_EQ(read_bytes(target), before);  // the old file, whole
        }
        // No temporary file is left beside the store either way.
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::wstring>{target.filename().wstring()});
    }
}

TEST(WindowsReplace, LeftoversOfAnEarlierCrashAreClearedUnderTheWritersLock)
{
    test::TempFolder root("norvane-replace");
    const fs::path target = root.path() / L"memos.json";
    write_bytes(target, "[]");
    // The two leftovers to be removed have twelve letters or digits between the store's name and
    // .tmp. The name with "short" in that place has five and must survive, as somebody else's
    // file.
    write_bytes(root.path() / L".memos.json.abcdefABCDEF.tmp", "half written");
    write_bytes(root.path() / L".memos.json.short.tmp", "not one of ours");
    write_bytes(root.path() / L".memos.json.ZYXWVU987654.tmp", "read-only leftover");
    ::SetFileAttributesW((root.path() / L".memos.json.ZYXWVU987654.tmp").c_str(), FILE_ATTRIBUTE_READONLY);

    // The clean-up takes the held lock as an argument. Without it, the temporary file of a writer
    // still at work could be taken for a leftover.
    auto lock = lock_file(root.path() / L".memos.json.lock");
    ASSERT_TRUE(lock.has_value()) << lock.error();
    remove_leftover_temp_files(*lock, target);
    // The read-only leftover has to go too, although a plain delete refuses such a file. The lock
    // file is listed because it stays while the lock is held.
    EXPECT_EQ(names_in(root.path()),
              (std::vector<std::wstring>{L".memos.json.lock", L".memos.json.short.tmp", L"memos.json"}));
}

TEST(WindowsLock, ASecondWriterWaitsUntilTheFirstLetsGo)
{
    test::TempFolder root("norvane-lock");
    const fs::path lock_path = root.path() / L"잠금 파일.lock";
    // Held through a pointer so that reset() can let go of the lock at a chosen moment, before the
    // scope ends.
    auto first = std::make_unique<FileLock>(lock_file(lock_path).value());

    std::atomic<bool> second_held = false;
    std::thread second([&] {
        // Blocks here until the first lock is released. The second lock is let go when the
        // thread's function ends.
        auto lock = lock_file(lock_path);
        EXPECT_TRUE(lock.has_value()) << lock.error();
        second_held = true;
    });
    // Gives the second writer ample time to take the lock wrongly; the flag must still be false
    // after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(second_held);
    first.reset();
    // Returns only once the second writer has had the lock, so the flag can be checked without
    // another wait.
    second.join();
    EXPECT_TRUE(second_held);
    EXPECT_TRUE(file_exists(lock_path).value());  // the lock file itself stays
    const DWORD attributes = ::GetFileAttributesW(lock_path.c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "the lock file is not hidden";
}

TEST(WindowsIdentity, AnotherWriteOfTheSameBytesIsAnotherVersion)
{
    test::TempFolder root("norvane-identity");
    const fs::path target = root.path() / L"memos.json";
    const auto ours = replace_file_atomically(target, "[]");
    ASSERT_TRUE(ours.has_value()) << ours.error().text;
    // The identity returned by the replace must match what a read finds right after it, so a
    // writer can recognise its own version.
    EXPECT_EQ(read_text_file(target)->identity, *ours);

    // Another program writes the same text through a file of its own.
    const fs::path theirs = root.path() / L"theirs.json";
    write_bytes(theirs, "[]");
    // Puts a different file under the same name. The text is still "[]", so an identity built from
    // the content alone would miss the change.
    ASSERT_TRUE(::MoveFileExW(theirs.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    const auto read = read_text_file(target);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->text, "[]");
    EXPECT_NE(read->identity, *ours);
}

TEST(WindowsExists, MissingIsFalseAndAPlainFileIsItsOwnTarget)
{
    test::TempFolder root("norvane-exists");
    EXPECT_FALSE(file_exists(root.path() / L"없음.json").value());
    // A missing folder on the way also counts as "does not exist" and is no error.
    EXPECT_FALSE(file_exists(root.path() / L"없는 폴더" / L"없음.json").value());
    // A folder counts as existing, not just a file.
    EXPECT_TRUE(file_exists(root.path()).value());
    write_bytes(root.path() / L"plain", "x");
    EXPECT_TRUE(file_exists(root.path() / L"plain").value());
    EXPECT_EQ(follow_link(root.path() / L"plain").value(), root.path() / L"plain");
    // A missing path comes back unchanged too, so a caller can resolve the target before the file
    // is first created.
    EXPECT_EQ(follow_link(root.path() / L"없음.json").value(), root.path() / L"없음.json");
    // Through a plain file (one deeper, too) nothing is missing: the path is wrong.
    for (const fs::path& through : {root.path() / L"plain" / L"memos.json", root.path() / L"plain" / L"a" / L"b"}) {
        SCOPED_TRACE(through.string());
        // An error and not false: a caller told "missing" might try to create a file where none
        // can be.
        EXPECT_EQ(file_exists(through).error(), win32::os_error_text(ERROR_DIRECTORY));
        EXPECT_EQ(file_identity(through).error(), win32::os_error_text(ERROR_DIRECTORY));
    }
}

TEST(WindowsRead, ReportsTheSystemsTextAndChecksUtf8)
{
    test::TempFolder root("norvane-read");
    EXPECT_EQ(read_text_file(root.path() / L"없는 파일.json").error(), win32::os_error_text(ERROR_FILE_NOT_FOUND));
    // Windows answers access denied when a folder is opened like a file, and that text is passed
    // on.
    EXPECT_EQ(read_text_file(root.path()).error(), win32::os_error_text(ERROR_ACCESS_DENIED));

    // The last byte, 0xe9, is é in Latin-1, but in UTF-8 it begins a sequence that is cut off
    // here.
    write_bytes(root.path() / L"latin1.json", "caf\xe9");
    EXPECT_EQ(read_text_file(root.path() / L"latin1.json").error(), "stream did not contain valid UTF-8");

    // A file another program holds without sharing reads is tried again, then reported.
    write_bytes(root.path() / L"held.json", "[]");
    // A share mode of 0 shuts out every other open. The handle stays open past the read, so all
    // retries fail and the sharing violation is reported.
    HANDLE holder = ::CreateFileW((root.path() / L"held.json").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_text_file(root.path() / L"held.json").error(), win32::os_error_text(ERROR_SHARING_VIOLATION));
    ::CloseHandle(holder);
}

TEST(WindowsRead, AFileReleasedWithinTheRetriesIsRead)
{
    test::TempFolder root("norvane-read");
    const fs::path file = root.path() / L"held.json";
    write_bytes(file, "[\"메모\"]");
    HANDLE holder =
        ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // Lets go after 300 ms, so the first attempts fail and a later one must succeed within the
    // read's retries.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::CloseHandle(holder);
    });
    auto read = read_text_file(file);
    // Joined before the first ASSERT, since leaving the test with a running thread would end the
    // whole program.
    release.join();
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->text, "[\"메모\"]");
}

TEST(WindowsFolders, CreatesEveryMissingFolderAndRefusesAFileInTheWay)
{
    test::TempFolder root("norvane-folders");
    // Seven missing levels at once, with a total length past MAX_PATH and a Korean name at the
    // end.
    const fs::path deep = long_target(root.path()).parent_path() / L"한글 폴더";
    ASSERT_TRUE(create_folders(deep).has_value());
    EXPECT_TRUE(file_exists(deep).value());
    EXPECT_TRUE(create_folders(deep).has_value());  // existing folders are fine

    write_bytes(root.path() / L"plain", "x");
    // The same call that accepts an existing folder must refuse when the name belongs to a file.
    EXPECT_EQ(create_folders(root.path() / L"plain").error(), win32::os_error_text(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(create_folders(root.path() / L"plain" / L"below").has_value());
    // Neither refused call may have changed the file in the way.
    EXPECT_EQ(read_bytes(root.path() / L"plain"), "x");
}

TEST(WindowsErrorText, IsTheSystemsMessageThenTheCode)
{
    const std::string text = win32::os_error_text(ERROR_FILE_NOT_FOUND);
    // ERROR_FILE_NOT_FOUND has the value 2, which is the number in the suffix.
    ASSERT_TRUE(text.ends_with(" (os error 2)")) << text;
    // Cuts off the suffix, so the checks below see the system's message alone.
    const std::string message = text.substr(0, text.size() - std::string(" (os error 2)").size());
    EXPECT_FALSE(message.empty());
    // The system's own messages usually end in a line break, which must be gone before the code is
    // added.
    EXPECT_FALSE(message.ends_with("\n")) << text;
    // Compares equally long beginnings, so the two messages have to differ in their words and not
    // just in the code at the end.
    EXPECT_NE(message, win32::os_error_text(ERROR_ACCESS_DENIED).substr(0, message.size()));
}

}  // namespace
}  // namespace norvane::platform
