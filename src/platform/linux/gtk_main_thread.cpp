#include "platform/linux/gtk_main_thread.h"

#include <glib.h>

#include <thread>

namespace norvane::platform {
namespace {

std::thread::id g_main_thread;

gboolean run_posted(gpointer data)
{
    auto* work = static_cast<std::function<void()>*>(data);
    (*work)();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void remember_gtk_main_thread()
{
    g_main_thread = std::this_thread::get_id();
}

bool on_gtk_main_thread()
{
    return std::this_thread::get_id() == g_main_thread;
}

void run_on_gtk_main_thread(std::function<void()> work)
{
    if (on_gtk_main_thread()) {
        work();
        return;
    }
    // Always queued: g_main_context_invoke would run `work` right here on this
    // thread whenever it can take the main context, which GTK must never see.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)), free_posted);
}

}  // namespace norvane::platform
