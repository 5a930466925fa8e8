#pragma once
// The top-level window the demonstration hosts put the player in: client
// area 320 x 260 at (40, 30) (the x11 tests read the picture there), black,
// with the arrow cursor. It tells its owner each new client size and the
// user's close; destroying it posts WM_QUIT, which ends RunHostLoop.
//
// Threads: the thread that makes it, which then runs the loop.

#include <functional>
#include <string>

#include "platform/ui/window.h"

namespace tools {

struct HostWindowHandlers {
    // The client area's new size (the player fills it).
    std::function<void(int width, int height)> onSize;
    // The user closes the window, before it is destroyed.
    std::function<void()> onClose;
};

// None when the window cannot be made.
platform::ui::Window CreateHostWindow(const std::string& title, HostWindowHandlers handlers);

// Dispatches messages until WM_QUIT; its code. The host window's class
// goes with it.
int RunHostLoop();

}  // namespace tools
