/*
 * Shows a modal message box on GTK and returns the chosen button. ShowGtkMessageBox builds a
 * dialog holding a row with an optional icon (IconName) and the text, adds the buttons
 * MessageBoxButtons gives for the flags, and focuses the default one. With MB_RTLREADING it
 * mirrors every widget (SetDirectionEverywhere), and it hooks TakeKeyboard to the first map. It
 * then blocks in gtk_dialog_run and destroys the dialog once the response is read.
 */
#include "platform/forms/gtk_message_box.h"

#include <gtk/gtk.h>

#include <vector>

#include "platform/base/message_box_buttons.h"
#include "platform/base/message_box_flags.h"

namespace platform::forms {
namespace {

const char* IconName(uint32_t flags) {
    // The masked flags are compared with the MB_ICON constants; any other value, including none of
    // them, gives no icon.
    switch (flags & 0xF0) {
        case MB_ICONERROR: return "dialog-error";
        case MB_ICONQUESTION: return "dialog-question";
        case MB_ICONWARNING: return "dialog-warning";
        case MB_ICONINFORMATION: return "dialog-information";
        default: return nullptr;
    }
}

// Uses forall rather than foreach so that internal children, such as the dialog's button area, are
// mirrored too; the direction travels packed in the data pointer because the callback cannot
// capture.
void SetDirectionEverywhere(GtkWidget* widget, GtkTextDirection direction) {
    gtk_widget_set_direction(widget, direction);
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                SetDirectionEverywhere(child, static_cast<GtkTextDirection>(GPOINTER_TO_INT(data)));
            },
            GINT_TO_POINTER(direction));
    }
}

// Without a window manager nobody gives a new window the keyboard: the box
// takes it when it appears (with one, this asks it to activate the box).
gboolean TakeKeyboard(GtkWidget* dialog, GdkEvent*, gpointer) {
    gtk_window_present_with_time(GTK_WINDOW(dialog), GDK_CURRENT_TIME);
    if (GdkWindow* window = gtk_widget_get_window(dialog)) gdk_window_focus(window, GDK_CURRENT_TIME);
    return FALSE;
}

}  // namespace

int ShowGtkMessageBox(GtkWidget* parent, const std::string& text, const std::string& caption, uint32_t flags) {
    GtkWidget* dialog = gtk_dialog_new();
    if (dialog == nullptr) return 0;
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    if (parent != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (const char* icon = IconName(flags)) {
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG), FALSE, FALSE, 0);
    }
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

    for (const MessageBoxButton& button : MessageBoxButtons(flags)) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), button.label, button.id);
    }
    const int defaultButton = DefaultMessageBoxButton(flags);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultButton);
    if ((flags & MB_RTLREADING) != 0) SetDirectionEverywhere(dialog, GTK_TEXT_DIR_RTL);
    // Only the row is shown here; gtk_dialog_run shows the dialog itself.
    gtk_widget_show_all(row);
    // Focus goes to the default button before the dialog runs, so Enter answers it.
    if (GtkWidget* focused = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), defaultButton)) {
        gtk_widget_grab_focus(focused);
    }
    // Connected before running, so the first mapping of the box takes the keyboard.
    g_signal_connect(dialog, "map-event", G_CALLBACK(TakeKeyboard), nullptr);

    // gtk_dialog_run blocks in a nested main loop, so the back end's timers and descriptor watches
    // keep firing while the box is up.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The response is read before the dialog is destroyed; a non-positive response (Esc, close,
    // destroy) maps to the escape button.
    gtk_widget_destroy(dialog);
    // Esc, the window's close and a destroyed box give no button.
    return response > 0 ? response : EscapeMessageBoxButton(flags);
}

}  // namespace platform::forms
