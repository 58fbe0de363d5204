/*
 * Carries the user's answer from a GTK message dialog back to the caller, by callback or by
 * blocking. The dialog's response signal reaches on_response, which destroys the dialog and then
 * calls the stored function. run_message_dialog builds on show_message_dialog: it passes a
 * function that puts the answer into a Wait shared by both threads and wakes the waiting one.
 */
#include "platform/linux/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/linux/gtk_main_thread.h"

namespace norvane::platform {
namespace {

void on_response(GtkDialog* dialog, gint response, gpointer data)
{
    // Destroying the dialog frees `data` through the handler's destroy notify,
    // so the answer is taken out first; the dialog answers only once.
    std::function<void(bool)> answered = std::move(*static_cast<std::function<void(bool)>*>(data));
    // OK is the answer of the dialog without custom buttons. Closing the window gives another
    // response code and so counts as false.
    bool accepted = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (answered) {
        answered(accepted);
    }
}

void free_answered(gpointer data, GClosure*)
{
    delete static_cast<std::function<void(bool)>*>(data);
}

}  // namespace

void show_message_dialog(const DialogRequest& request, std::function<void(bool)> answered)
{
    // The text goes in as an argument of "%s", so a percent sign in it, as in "50% done", is not
    // read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_INFO,
                                               request.buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                               request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    if (request.buttons) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons->reject.c_str(), GTK_RESPONSE_REJECT);
        gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons->accept.c_str(), GTK_RESPONSE_ACCEPT);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // The heap copy belongs to the signal connection: free_answered deletes it when the destroyed
    // dialog drops its handlers.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new std::function<void(bool)>(std::move(answered)), free_answered, G_CONNECT_DEFAULT);
    gtk_window_present(GTK_WINDOW(dialog));
}

Result<bool> run_message_dialog(const DialogRequest& request)
{
    if (on_gtk_main_thread()) {
        return fail(std::string{k_dialog_on_event_loop});
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<bool> answer;
    };
    // Shared ownership is needed because this thread can wake and return while the main thread is
    // still inside notify_all.
    auto wait = std::make_shared<Wait>();
    run_on_gtk_main_thread([wait, request] {
        show_message_dialog(request, [wait](bool accepted) {
            {
                std::lock_guard lock(wait->mutex);
                wait->answer = accepted;
            }
            wait->done.notify_all();
        });
    });
    std::unique_lock lock(wait->mutex);
    // The predicate covers an answer given before the wait began as well as spurious wake-ups.
    wait->done.wait(lock, [&] { return wait->answer.has_value(); });
    return *wait->answer;
}

}  // namespace norvane::platform
