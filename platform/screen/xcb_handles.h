#pragma once
// Owning handles for libxcb objects, and the connection to a display's
// screen. Internal to the X11 screen back end: the only header of the
// stand-in that includes libxcb.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
// A reply, event or error, which libxcb hands over for the caller to free.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// A connection; xcb_connect returns one even on failure, in an error state.
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// Connects to `displayName` (empty: $DISPLAY). `screen` receives the screen
// the name selects, or nullptr when the connection failed or the display has
// no such screen; it lives as long as the connection.
inline XcbConnection ConnectToScreen(const std::string& displayName, const xcb_screen_t** screen) {
    *screen = nullptr;
    int screenNumber = 0;
    XcbConnection c(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(c.get())) return c;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) *screen = screens.data;
    return c;
}

}  // namespace platform
