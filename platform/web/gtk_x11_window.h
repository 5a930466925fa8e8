#pragma once
// The X window of a GTK widget's top-level window, kept apart because
// Xlib's macros (None, Window) collide with the ui stand-in's names.

#include <cstdint>

typedef struct _GtkWidget GtkWidget;

namespace platform::web {

// The X window id of `widget`'s realized top-level window; 0 when it is not
// realized or GDK does not run on X.
std::uint64_t TopLevelX11Window(GtkWidget* widget);

}  // namespace platform::web
