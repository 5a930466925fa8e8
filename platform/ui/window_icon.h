#pragma once
// A top-level window's icon as the desktop shows it (the platform's
// WM_SETICON): on X11 the window's _NET_WM_ICON; headless nothing is shown.
// Owner thread.

#include "platform/ui/picture.h"
#include "platform/ui/window.h"

namespace platform::ui {

// False for a child window or a handle that is not a window.
bool SetWindowIcon(Window topLevel, const Bitmap& icon);

}  // namespace platform::ui
