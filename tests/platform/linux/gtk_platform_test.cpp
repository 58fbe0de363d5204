// The GTK pieces of the platform layer against a real display (run under Xvfb):
// blocking dialogs answered from the main loop, and the clipboard.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/gtk_dialogs.h"
#include "platform/linux/gtk_main_thread.h"

namespace norvane::platform {
namespace {

// Runs the main loop until `done` or five seconds have passed.
template <class Predicate>
bool spin_until(Predicate done)
{
    // The steady clock keeps the five seconds exact even if the system's wall clock is set while a
    // test runs.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        // The predicate is tested before the clock on every pass, so a condition that comes true
        // during the last sleep still counts as success.
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // FALSE makes each iteration return at once when nothing is pending, so this drains the
        // queued events and then goes back to the predicate and the deadline. A blocking iteration
        // could sit past the deadline.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Finds a dialog from the outside, by walking GTK's own list of toplevel windows, because
// run_message_dialog hands out no pointer. Returns null when no message dialog is visible. The
// pointer is borrowed and is good only while the dialog exists.
GtkMessageDialog* open_message_dialog()
{
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        // A dialog that is hidden but not yet destroyed does not count as open.
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_MESSAGE_DIALOG(item->data);
        }
    }
    // Frees the list cells only; the windows in it still belong to GTK.
    g_list_free(windows);
    return found;
}

std::string button_label(GtkDialog* dialog, gint response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    return button == nullptr ? std::string{"<none>"} : gtk_button_get_label(GTK_BUTTON(button));
}

std::string string_property(gpointer object, const char* name)
{
    gchar* value = nullptr;
    // For a string property g_object_get hands over a fresh copy, which has to be freed here once
    // it is in a std::string. The last nullptr ends the argument list.
    g_object_get(object, name, &value, nullptr);
    std::string text = value == nullptr ? "" : value;
    g_free(value);
    return text;
}

// The first three are sent as dialog responses; close goes through the window instead, as a click
// on the title bar's close button would.
enum class Answer { accept, reject, ok, close };

// One row of the dialog table. Without buttons the dialog is expected to show a single OK button;
// want is the value that run_message_dialog must return for the answer.
struct DialogCase {
    const char* name;
    std::optional<DialogButtons> buttons;
    Answer answer;
    bool want;
};

TEST(GtkDialogs, BlockTheWorkerUntilTheUserAnswers)
{
    const DialogCase cases[] = {
        {"accept of two buttons", DialogButtons{"업데이트", "나중에"}, Answer::accept, true},
        {"reject of two buttons", DialogButtons{"업데이트", "나중에"}, Answer::reject, false},
        {"closing two buttons", DialogButtons{"업데이트", "나중에"}, Answer::close, false},
        {"one OK button", std::nullopt, Answer::ok, true},
        {"closing one OK button", std::nullopt, Answer::close, false},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRequest request{"업데이트 확인", "현재 최신 버전을 사용 중입니다.\n둘째 줄", c.buttons};
        std::atomic<bool> finished = false;
        // Starts as an error, so a worker that ends without storing an answer cannot pass the
        // has_value check below.
        Result<bool> result = fail("not answered");
        std::thread worker([&] {
            result = run_message_dialog(request);
            // Set after the result is stored, so once the main thread sees it the call has
            // returned.
            finished = true;
        });

        GtkMessageDialog* dialog = nullptr;
        // This thread has to keep the main loop turning while the worker is blocked, otherwise the
        // dialog could not appear. The predicate also stores the dialog it finds.
        ASSERT_TRUE(spin_until([&] { return (dialog = open_message_dialog()) != nullptr; }));
        EXPECT_FALSE(finished) << "the worker must wait for the answer";
        EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), std::string{"업데이트 확인"});
        EXPECT_EQ(string_property(dialog, "text"), request.text);
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(dialog, "message-type", &type, nullptr);
        EXPECT_EQ(type, GTK_MESSAGE_INFO);
        // The dialog stands alone, with no parent window.
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
        if (c.buttons) {
            EXPECT_EQ(button_label(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT), "업데이트");
            EXPECT_EQ(button_label(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT), "나중에");
        } else {
            // Only the presence of the OK button is checked, not its label.
            EXPECT_NE(button_label(GTK_DIALOG(dialog), GTK_RESPONSE_OK), "<none>");
        }

        switch (c.answer) {
        case Answer::accept: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT); break;
        case Answer::reject: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT); break;
        case Answer::ok: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK); break;
        // gtk_window_close only requests the close; it takes effect while spin_until runs the loop
        // below.
        case Answer::close: gtk_window_close(GTK_WINDOW(dialog)); break;
        }
        ASSERT_TRUE(spin_until([&] { return finished.load(); }));
        worker.join();
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, c.want);
        // The next case searches the same window list, so a dialog left over from this one could
        // be mistaken for its own.
        EXPECT_TRUE(spin_until([] { return open_message_dialog() == nullptr; })) << "the dialog must be gone";
    }
}

TEST(GtkDialogs, RefuseToBlockTheMainThread)
{
    // main() has remembered this very thread as the GTK thread. Blocking here would stop the loop
    // that delivers the answer, so the call must return an error and leave no dialog open.
    Result<bool> result = run_message_dialog(DialogRequest{"t", "x", std::nullopt});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(open_message_dialog(), nullptr);
}

std::string clipboard_text()
{
    // Runs the main loop while it waits for the clipboard's owner, and returns a copy that must be
    // freed, or null when there is no text.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string value = text == nullptr ? "<empty>" : text;
    g_free(text);
    return value;
}

TEST(GtkClipboard, WritesTextFromTheMainThreadAndFromWorkers)
{
    GtkTextClipboard clipboard;
    ASSERT_TRUE(clipboard.write_text("첫 줄\n둘째 줄").has_value());
    EXPECT_EQ(clipboard_text(), "첫 줄\n둘째 줄");

    std::atomic<bool> finished = false;
    Result<void> from_worker = fail("not run");
    std::thread worker([&] {
        from_worker = clipboard.write_text("from a worker");
        finished = true;
    });
    // A bare join would stop the main loop for as long as the worker writes. Spinning first lets
    // the loop serve anything the write needs from this thread.
    ASSERT_TRUE(spin_until([&] { return finished.load(); }));
    worker.join();
    ASSERT_TRUE(from_worker.has_value()) << from_worker.error();
    EXPECT_EQ(clipboard_text(), "from a worker");
}

TEST(GtkClipboard, RefusesTextThatIsNotUtf8AndKeepsTheOldText)
{
    GtkTextClipboard clipboard;
    ASSERT_TRUE(clipboard.write_text("kept").has_value());
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8. The refusal must come before the
    // clipboard is touched, which the last check shows by still finding "kept".
    Result<void> bad = clipboard.write_text(std::string{"\xff\xfe", 2});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "the text is not valid UTF-8");
    EXPECT_EQ(clipboard_text(), "kept");
}

}  // namespace
}  // namespace norvane::platform

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Unlike gtk_init, this returns FALSE without a display instead of ending the program, so the
    // hint below can be printed.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("gtk_platform_tests needs a display; run it under xvfb-run\n", stderr);
        return 1;
    }
    // Must run on this thread and before the tests: they run on it too, and the dialog and
    // clipboard tests depend on telling it from the workers.
    norvane::platform::remember_gtk_main_thread();
    return RUN_ALL_TESTS();
}
