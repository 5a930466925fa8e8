/*
 * Backs the screen with the X display named at construction: drivers are X11 drivers on that name,
 * there is no second capture library, and the size is read through a connection made for that one
 * call.
 */
#include "platform/screen/x11_screen_backend.h"

#include "platform/screen/sigpipe_guard.h"
#include "platform/screen/x11_screen_driver.h"
#include "platform/screen/xcb_handles.h"

namespace platform {

X11ScreenBackend::X11ScreenBackend(std::string displayName) : displayName_(std::move(displayName)) {}

std::unique_ptr<ScreenDriver> X11ScreenBackend::NewDriver() { return std::make_unique<X11ScreenDriver>(displayName_); }

std::unique_ptr<ScreenCaptureLibrary> X11ScreenBackend::NewCaptureLibrary() { return nullptr; }

bool X11ScreenBackend::Size(int32_t* width, int32_t* height) {
    // A lost server then gives an error instead of SIGPIPE; the connection c closes on return, and
    // a null screen means connecting failed.
    SigpipeGuard guard;
    const xcb_screen_t* screen = nullptr;
    const XcbConnection c = ConnectToScreen(displayName_, &screen);
    if (screen == nullptr) return false;
    *width = screen->width_in_pixels;
    *height = screen->height_in_pixels;
    return true;
}

}  // namespace platform
