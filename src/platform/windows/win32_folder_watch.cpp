#include "platform/folder_watch.h"

#include <windows.h>

#include <cstddef>
#include <future>
#include <set>
#include <thread>
#include <utility>

#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

using win32::Handle;

constexpr DWORD k_watched_changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                    FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;
// How often a folder that does not exist yet is looked for.
constexpr DWORD k_missing_folder_poll_ms = 1000;

// One thread per watch: it waits for the folder's changes with overlapped
// reads, gathers their names until `quiet` passes without one, then calls back.
class Win32FolderWatch final : public FolderWatch {
public:
    Win32FolderWatch(std::filesystem::path folder, std::chrono::milliseconds quiet, FolderChanged changed,
                     HANDLE stop, HANDLE io)
        : m_folder(std::move(folder)),
          m_quiet(static_cast<DWORD>(quiet.count())),
          m_changed(std::move(changed)),
          m_stop(stop),
          m_io(io)
    {
        // Changes are recorded only from the first read on: the watch is
        // started once that read is under way (or the folder found missing).
        std::future<void> started = m_started.get_future();
        m_thread = std::thread([this] { run(); });
        started.wait();
    }

    ~Win32FolderWatch() override
    {
        ::SetEvent(m_stop.get());
        m_thread.join();
    }

private:
    // The folder opened for reading its changes, waiting for it while it does
    // not exist; false when asked to stop first.
    bool open_folder(Handle& directory)
    {
        for (;;) {
            directory.reset(::CreateFileW(win32::long_path(m_folder).c_str(), FILE_LIST_DIRECTORY,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
            if (directory.valid()) return true;
            started();
            if (::WaitForSingleObject(m_stop.get(), k_missing_folder_poll_ms) == WAIT_OBJECT_0) return false;
        }
    }

    void run()
    {
        Handle directory;
        if (!open_folder(directory)) {
            started();
            return;
        }
        std::set<std::string> names;
        bool pending = false;  // changes gathered and not yet told
        bool lost_count = false;
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = m_io.get();
            ::ResetEvent(m_io.get());
            const bool reading = ::ReadDirectoryChangesW(directory.get(), m_buffer, sizeof m_buffer, FALSE,
                                                         k_watched_changes, nullptr, &overlapped, nullptr);
            started();
            if (!reading) {
                // The folder went away (removed or renamed): watch it again once it is back.
                if (pending) tell(names, lost_count, pending);
                if (!open_folder(directory)) return;
                continue;
            }
            bool read_done = false;
            while (!read_done) {
                HANDLE events[] = {m_stop.get(), m_io.get()};
                DWORD waited = ::WaitForMultipleObjects(2, events, FALSE, pending ? m_quiet : INFINITE);
                if (waited == WAIT_OBJECT_0) {
                    ::CancelIoEx(directory.get(), &overlapped);
                    DWORD ignored = 0;
                    ::GetOverlappedResult(directory.get(), &overlapped, &ignored, TRUE);
                    return;
                }
                if (waited == WAIT_TIMEOUT) {
                    tell(names, lost_count, pending);
                    continue;
                }
                DWORD bytes = 0;
                read_done = true;
                if (!::GetOverlappedResult(directory.get(), &overlapped, &bytes, FALSE)) {
                    lost_count = true;
                } else if (bytes == 0) {
                    // More changes than the buffer holds: the names are lost.
                    lost_count = true;
                } else {
                    add_names(m_buffer, names);
                }
                pending = true;
            }
        }
    }

    static void add_names(const std::byte* buffer, std::set<std::string>& names)
    {
        for (;;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer);
            names.insert(win32::to_utf8(std::wstring_view(record->FileName, record->FileNameLength / sizeof(WCHAR))));
            if (record->NextEntryOffset == 0) return;
            buffer += record->NextEntryOffset;
        }
    }

    void started()
    {
        if (m_told_started) return;
        m_told_started = true;
        m_started.set_value();
    }

    void tell(std::set<std::string>& names, bool& lost_count, bool& pending)
    {
        std::vector<std::string> told;
        if (!lost_count) told.assign(names.begin(), names.end());
        names.clear();
        lost_count = false;
        pending = false;
        m_changed(std::move(told));
    }

    std::filesystem::path m_folder;
    DWORD m_quiet;
    FolderChanged m_changed;
    Handle m_stop;
    Handle m_io;
    std::promise<void> m_started;
    bool m_told_started = false;  // the watch's thread only
    // DWORD-aligned, as the change records require.
    alignas(DWORD) std::byte m_buffer[64 * 1024];
    std::thread m_thread;
};

}  // namespace

Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                  std::chrono::milliseconds quiet, FolderChanged changed)
{
    HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE io = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr || io == nullptr) {
        std::string text = win32::last_error_text();
        if (stop != nullptr) ::CloseHandle(stop);
        if (io != nullptr) ::CloseHandle(io);
        return fail(std::move(text));
    }
    return std::unique_ptr<FolderWatch>(std::make_unique<Win32FolderWatch>(folder, quiet, std::move(changed), stop, io));
}

}  // namespace norvane::platform
