/*
 * Finds the X11 id of a widget's top-level window, giving 0 when that window is unrealized or its
 * GdkWindow is not an X11 one.
 */
#include "platform/web/gtk_x11_window.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform::web {

std::uint64_t TopLevelX11Window(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (top == nullptr || !gtk_widget_get_realized(top)) return 0;
    GdkWindow* window = gtk_widget_get_window(top);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
    return gdk_x11_window_get_xid(window);
}

}  // namespace platform::web
