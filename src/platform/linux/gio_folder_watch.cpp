/*
 * Gathers the names of changed files in one folder from a GIO monitor and hands them to a callback
 * in a batch once changes pause. watch_folder opens the monitor and gives its reference to a
 * GioFolderWatch; on_changed adds names to a set and restarts a timer, and on_quiet empties the
 * set into the callback. The set and the timer id have no lock, so the watch must be made and
 * destroyed on the thread that runs GLib's default main context.
 */
#include "platform/folder_watch.h"

#include <gio/gio.h>

#include <set>
#include <utility>

namespace norvane::platform {
namespace {

class GioFolderWatch final : public FolderWatch {
public:
    GioFolderWatch(GFileMonitor* monitor, std::chrono::milliseconds quiet, FolderChanged changed)
        : m_monitor(monitor), m_quiet(quiet), m_changed(std::move(changed))
    {
        g_signal_connect(m_monitor, "changed", G_CALLBACK(on_changed), this);
    }

    ~GioFolderWatch() override
    {
        // The timer and the signal handler both hold a bare `this`, so both go before the object
        // does. Names gathered but not yet told are dropped.
        if (m_timer != 0) g_source_remove(m_timer);
        g_signal_handlers_disconnect_by_data(m_monitor, this);
        g_file_monitor_cancel(m_monitor);
        g_object_unref(m_monitor);
    }

private:
    static void add_name(std::set<std::string>& names, GFile* file)
    {
        // `other` is null for events that concern a single file.
        if (file == nullptr) return;
        char* name = g_file_get_basename(file);
        if (name != nullptr) names.insert(name);
        g_free(name);
    }

    static void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer data)
    {
        auto* self = static_cast<GioFolderWatch*>(data);
        add_name(self->m_names, file);
        add_name(self->m_names, other);
        // Each change starts the quiet time anew, so a burst is told once.
        if (self->m_timer != 0) g_source_remove(self->m_timer);
        // With a quiet time of 200 ms, changes at 0, 150 and 300 ms lead to one call at about 500
        // ms.
        self->m_timer = g_timeout_add(static_cast<guint>(self->m_quiet.count()), on_quiet, self);
    }

    static gboolean on_quiet(gpointer data)
    {
        auto* self = static_cast<GioFolderWatch*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; a later
        // g_source_remove must not get a stale id.
        self->m_timer = 0;
        std::set<std::string> names = std::exchange(self->m_names, {});
        self->m_changed(std::vector<std::string>(names.begin(), names.end()));
        return G_SOURCE_REMOVE;
    }

    GFileMonitor* m_monitor;
    std::chrono::milliseconds m_quiet;
    FolderChanged m_changed;
    std::set<std::string> m_names;
    guint m_timer = 0;
};

}  // namespace

Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                  std::chrono::milliseconds quiet, FolderChanged changed)
{
    GFile* directory = g_file_new_for_path(folder.c_str());
    GError* error = nullptr;
    // Renames are told as renames (both names), not as a deletion and a creation.
    GFileMonitor* monitor = g_file_monitor_directory(directory, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(directory);
    if (monitor == nullptr) {
        std::string text = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return fail(folder.string() + ": " + text);
    }
    // Writes in place are told within the quiet time rather than GIO's default of 0.8 s.
    g_file_monitor_set_rate_limit(monitor, static_cast<gint>(quiet.count()));
    return std::unique_ptr<FolderWatch>(std::make_unique<GioFolderWatch>(monitor, quiet, std::move(changed)));
}

}  // namespace norvane::platform
