/*
 * Serves text to other programs through GTK's clipboard, which asks for the data only when someone
 * pastes. A heap copy of the text is registered with two callbacks: provide_text hands it out on
 * each request, and forget_text frees it once the selection is lost or replaced. write_text does
 * this directly on the GTK thread, or posts it there and waits on a future for the result.
 */
#include "platform/linux/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <future>
#include <string>

#include "platform/linux/gtk_main_thread.h"

namespace norvane::platform {
namespace {

void provide_text(::GtkClipboard*, GtkSelectionData* selection, guint, gpointer data)
{
    const auto* text = static_cast<const std::string*>(data);
    gtk_selection_data_set_text(selection, text->data(), static_cast<gint>(text->size()));
}

void forget_text(::GtkClipboard*, gpointer data)
{
    delete static_cast<std::string*>(data);
}

Result<void> write_on_main_thread(std::string_view text)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return fail("no display is open");
    }
    // The length is passed because a string_view need not end in a zero byte. With a length given,
    // a zero byte inside the text fails the check too.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return fail("the text is not valid UTF-8");
    }
    ::GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) {
        return fail("the display has no CLIPBOARD selection");
    }

    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);

    auto* owned = new std::string(text);
    gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), provide_text,
                                                 forget_text, owned);
    gtk_target_table_free(targets, count);
    if (!taken) {
        delete owned;  // GTK keeps the data only when it took the selection
        return fail("the CLIPBOARD selection could not be owned");
    }
    // Null with a count of 0 marks every target as storable; this has to be set before the store
    // request below.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    gtk_clipboard_store(clipboard);
    return {};
}

}  // namespace

Result<void> GtkTextClipboard::write_text(std::string_view text)
{
    if (on_gtk_main_thread()) {
        return write_on_main_thread(text);
    }
    std::promise<Result<void>> done;
    std::future<Result<void>> result = done.get_future();
    // The lambda borrows `done` and the caller's text, which both stay alive because this thread
    // blocks in get(). The main loop must therefore be running, or the wait has no end.
    run_on_gtk_main_thread([&done, text] { done.set_value(write_on_main_thread(text)); });
    return result.get();
}

}  // namespace norvane::platform
