/* The other program for bench/summon_latency.js: a small GTK window with one
 * text field, the window that has the keyboard before a summon and that the
 * paste goes to. It prints its text on standard output after every change, as
 * "text " and the text's UTF-8 bytes in hexadecimal, and takes one command a line on standard
 * input: "clear" empties the field (answered by the change's line).
 *
 *   paste_target
 */
#include <gtk/gtk.h>
#include <stdio.h>

static void on_changed(GtkTextBuffer* buffer, gpointer data)
{
    (void)data;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    fputs("text ", stdout);
    for (const char* c = text; *c != '\0'; c++) printf("%02x", (unsigned char)*c);
    putchar('\n');
    fflush(stdout);
    g_free(text);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer buffer)
{
    (void)condition;
    char* line = NULL;
    GIOStatus status = g_io_channel_read_line(channel, &line, NULL, NULL, NULL);
    if (status != G_IO_STATUS_NORMAL) {
        g_free(line);
        gtk_main_quit();
        return FALSE;
    }
    if (g_str_has_prefix(line, "clear")) {
        gtk_text_buffer_set_text(buffer, "", 0);
        on_changed(buffer, NULL);  /* answered even when it was empty already */
    }
    g_free(line);
    return TRUE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "paste_target");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 200);
    GtkWidget* field = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), field);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
    g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, buffer);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(field);
    gtk_main();
    return 0;
}
