#pragma once
// The X11 back end: each top-level window is an X window, children are
// composited into it, surfaces are presented with MIT-SHM (plain XPutImage
// when the server cannot share memory), and X input becomes messages. One
// thread of its own reads the connection and presents; other threads only
// queue requests and wake it, so no caller ever waits for a window's owner.
// Needs a 24-bit TrueColor screen.

#include "platform/ui/display_backend.h"

#include <memory>

namespace platform::ui {

class WindowManager;

// Opens the display named by DISPLAY; nullptr (reported to the debug output)
// when it cannot be opened or is not usable.
std::unique_ptr<DisplayBackend> MakeX11Backend(WindowManager& core);

}  // namespace platform::ui
