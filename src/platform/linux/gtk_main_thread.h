#pragma once

#include <functional>

namespace norvane::platform {

// Marks the calling thread as the one that runs the GTK main loop. Call it
// once, on that thread, before any of the functions below.
void remember_gtk_main_thread();

// True on the thread given to remember_gtk_main_thread.
bool on_gtk_main_thread();

// Runs `work` on the GTK main thread: at once when called there, otherwise
// from the main loop soon after. Never fails; work posted after the loop has
// ended is never run.
void run_on_gtk_main_thread(std::function<void()> work);

}  // namespace norvane::platform
