#pragma once
// Owning handles for libxcb objects. Internal to the X11 screen back end:
// the only header of the stand-in that includes libxcb.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

}  // namespace platform
