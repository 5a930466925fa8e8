#include "platform/screen/x11_screen_backend.h"

#include "platform/screen/sigpipe_guard.h"
#include "platform/screen/x11_screen_driver.h"
#include "platform/screen/xcb_handles.h"

namespace platform {

X11ScreenBackend::X11ScreenBackend(std::string displayName) : displayName_(std::move(displayName)) {}

std::unique_ptr<ScreenDriver> X11ScreenBackend::NewDriver() { return std::make_unique<X11ScreenDriver>(displayName_); }

std::unique_ptr<ScreenCaptureLibrary> X11ScreenBackend::NewCaptureLibrary() { return nullptr; }

bool X11ScreenBackend::Size(int32_t* width, int32_t* height) {
    SigpipeGuard guard;
    int screenNumber = 0;
    XcbConnection c(xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), &screenNumber));
    if (xcb_connection_has_error(c.get())) return false;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    *width = screens.data->width_in_pixels;
    *height = screens.data->height_in_pixels;
    return true;
}

}  // namespace platform
