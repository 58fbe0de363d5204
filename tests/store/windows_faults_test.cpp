// The store under refusals that only a real Windows machine gives, made here
// through the file layer's fault seam: a cloud provider (OneDrive) that is not
// running or cannot fetch the file, and Controlled Folder Access refusing to
// let an unknown program write into Documents. Each one reaches the user with
// its own message and leaves the store file byte for byte as it was.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/windows/file_faults.h"
#include "platform/windows/win32_text.h"
#include "store/memo_error.h"
#include "store/memo_state.h"
#include "store/store_file.h"
#include "test_files.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using platform::win32::FileStep;
using platform::win32::os_error_text;
using test::read_file;
using test::write_file;
using Kind = MemoError::Kind;

// Returns an empty path when the system cannot name the folder. The buffer is freed on both
// outcomes, which is allowed for null, and only after the path has copied it.
fs::path known_documents()
{
    PWSTR raw = nullptr;
    fs::path path;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &raw))) path = raw;
    ::CoTaskMemFree(raw);
    return path;
}

// Holds non-ASCII text and its own spacing, so a file that was parsed and written again would be
// likely to differ from it.
const std::string k_store_text = R"([
  {"id": "kept", "title": "그대로", "content": "바뀌면 안 되는 메모", "color": "sky",
   "completed": true, "use_count": 3, "pinned": false, "sort_order": 0,
   "created_at": "2026-01-01T00:00:00Z", "updated_at": "2026-01-02T00:00:00Z"}
])";

// The fault is cleared however the row ends.
struct InjectedFault {
    // The fault is held by the platform layer, not by this object, so it would reach later file
    // work if the destructor did not clear it.
    InjectedFault(FileStep step, DWORD error) { platform::win32::inject_file_fault(step, error); }
    ~InjectedFault() { platform::win32::clear_file_faults(); }
};

// Uses the error-code overloads, so a missing folder gives an empty list instead of an exception,
// and an error midway ends the loop with the names found so far.
std::vector<std::wstring> temporary_files_in(const fs::path& folder)
{
    std::vector<std::wstring> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::wstring name = it->path().filename().wstring();
        if (name.ends_with(L".tmp")) found.push_back(name);
    }
    return found;
}

enum class Action { load, change };
// The second choice still ends in a folder called Documents, but under the temporary folder, so
// the name alone must not count as protected.
enum class Where { documents, elsewhere };

TEST(WindowsStoreFaults, EachRefusalHasItsMessageAndTheFileStaysAsItWas)
{
    struct Row {
        const char* name;
        FileStep step;
        DWORD error;
        Action action;
        Where where;
        Kind want;
        bool store_folder = true;  // false: Documents has no Norvane folder yet
    };
    // The expected kind depends on step, code and place together. ERROR_ACCESS_DENIED means
    // ProtectedFolder when creating in Documents, but FileOperation when reading or replacing
    // there, or when creating elsewhere. ERROR_FILE_NOT_FOUND splits the same way between creating
    // and reading.
    const std::vector<Row> rows = {
        // The online-only file cannot be brought down.
        {"reading, provider not running", FileStep::read, 362, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"reading, provider ended", FileStep::read, 404, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"reading, network unavailable", FileStep::read, 388, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"reading, provider unsuccessful", FileStep::read, 389, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"reading, request aborted", FileStep::read, 393, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"reading, request canceled", FileStep::read, 398, Action::load, Where::documents,
         Kind::CloudProviderUnavailable},
        {"saving, provider not running", FileStep::create, 362, Action::change, Where::documents,
         Kind::CloudProviderUnavailable},
        {"saving, provider ended while writing", FileStep::write, 404, Action::change, Where::documents,
         Kind::CloudProviderUnavailable},
        // Controlled Folder Access: access denied on creating, or "not found".
        {"protected folder refuses creating", FileStep::create, ERROR_ACCESS_DENIED, Action::change,
         Where::documents, Kind::ProtectedFolder},
        {"protected folder refuses creating as not found", FileStep::create, ERROR_FILE_NOT_FOUND, Action::change,
         Where::documents, Kind::ProtectedFolder},
        {"protected folder refuses writing", FileStep::write, ERROR_ACCESS_DENIED, Action::change,
         Where::documents, Kind::ProtectedFolder},
        {"protected folder refuses the Norvane folder", FileStep::folder, ERROR_ACCESS_DENIED, Action::change,
         Where::documents, Kind::ProtectedFolder, false},
        // The same answers where they mean something else stay the system's text.
        {"replacing refused (a program holds the file)", FileStep::replace, ERROR_ACCESS_DENIED, Action::change,
         Where::documents, Kind::FileOperation},
        {"creating refused outside protected folders", FileStep::create, ERROR_ACCESS_DENIED, Action::change,
         Where::elsewhere, Kind::FileOperation},
        {"reading refused", FileStep::read, ERROR_ACCESS_DENIED, Action::load, Where::documents,
         Kind::FileOperation},
        {"reading, file not found", FileStep::read, ERROR_FILE_NOT_FOUND, Action::load, Where::documents,
         Kind::FileOperation},
    };
    const fs::path documents = known_documents();
    // With an empty path, the folder below would become a relative "Norvane" in the working
    // directory, and the rows would remove and write there.
    ASSERT_FALSE(documents.empty());
    test::TempDir elsewhere;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path base = row.where == Where::documents ? documents : elsewhere.path() / "Documents";
        const fs::path folder = base / "Norvane";
        const fs::path store = folder / "memos.json";
        std::error_code ignored;
        // Each row starts without the folder, even if a failed ASSERT ended an earlier run before
        // its cleanup. The error code keeps a failed removal from throwing.
        fs::remove_all(folder, ignored);
        // Written with plain streams before the fault is set, so the setup itself is not refused.
        // Without this file the change has to create the folder first, which is the step that
        // row's fault hits.
        if (row.store_folder) write_file(store, k_store_text);
        platform::FixedFolders folders(base, elsewhere.path() / "Roaming");
        const StoreLocation location{folders, k_app_identifier, [] { return std::string{"2026-03-01"}; }};

        // Starts as a failure whose text matches no expected message, so a row that never assigned
        // it could not pass.
        Result<MemoList> outcome = fail("not run");
        {
            // The inner scope ends the fault before the checks and the cleanup touch the files.
            InjectedFault fault(row.step, row.error);
            MemoState state;
            if (row.action == Action::load) {
                outcome = load_store(location);
            } else {
                // The edit itself succeeds, so the failure has to come from the file work around
                // it. It also empties the list, so a save that got through would change the file
                // and fail the byte comparison below.
                outcome = change_memos(location, state, [](MemoList& list) {
                    list = {};
                    return Result<void>{};
                });
            }
        }
        ASSERT_FALSE(outcome.has_value());
        // The expected text is built from the row's kind and the system's text for the injected
        // code, so a right kind carrying another error's text fails too.
        EXPECT_EQ(outcome.error(), memo_error_message(row.want, os_error_text(row.error)));
        if (row.store_folder) {
            EXPECT_EQ(read_file(store), k_store_text);
            // A refused save must also clean up after itself: no .tmp file may stay beside the
            // store.
            EXPECT_TRUE(temporary_files_in(folder).empty());
        } else {
            // Here there was no file to preserve, so the check is that the refused change left no
            // folder behind.
            EXPECT_FALSE(fs::exists(folder));
        }
        fs::remove_all(folder, ignored);
    }
}

}  // namespace
}  // namespace norvane
