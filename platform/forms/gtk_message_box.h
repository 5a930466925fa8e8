#pragma once
// A modal message box on GTK (internal to the GTK back end): a dialog
// titled with the caption, transient for `parent` and centred on it (on
// the screen without one), an icon for MB_ICON*, the buttons of the flags
// with the default one focused, laid out right to left for MB_RTLREADING.
// It takes the keyboard itself when it is mapped, so that it answers keys
// also without a window manager. Enter answers the focused (default)
// button, Esc and closing the box EscapeMessageBoxButton.

#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace platform::forms {

// The answer; 0 when no dialog could be made.
int ShowGtkMessageBox(GtkWidget* parent, const std::string& text, const std::string& caption, uint32_t flags);

}  // namespace platform::forms
