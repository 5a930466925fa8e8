#pragma once
// The screen and the back end. The back end is chosen at the first call into
// the ui: X11 when DISPLAY names a display that opens, headless otherwise or
// when the environment variable KVD_UI is "headless".

#include "platform/ui/geometry.h"

namespace platform::ui {

enum class Backend { Headless, X11 };

Backend ActiveBackend();

// Any thread. The primary screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN)
// as it is now: on X11 the root window's current size, which follows a
// RandR change of the screen.
Size GetScreenSize();

// Any thread. Returns once everything drawn so far is on the screen.
void Flush();

}  // namespace platform::ui
