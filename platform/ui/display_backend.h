#pragma once
// What a back end does for the window core: show top-level windows on a real
// display, present their composed surfaces, and feed input back through
// WindowManager. The core calls these on the threads of its callers, never
// while holding its own lock; a back end never calls a window procedure.

#include "platform/ui/geometry.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <string>

namespace platform::ui {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual Backend Kind() const = 0;
    virtual Size ScreenSize() = 0;

    // Top-level windows (no WS_CHILD); `owner` is the owner's handle or None.
    virtual void Created(Window window, const Rect& rect, const std::string& title, std::uint32_t style,
                         Window owner) = 0;
    virtual void Destroyed(Window window) = 0;
    virtual void Shown(Window window, bool visible, bool activate) = 0;
    virtual void Placed(Window window, const Rect& rect) = 0;
    virtual void Raised(Window window) = 0;
    // The top-level window now lives in the foreign window `foreignParent`
    // at `rect` (in its coordinates); Placed rectangles are in them too.
    virtual void Embedded(Window window, std::uint64_t foreignParent, const Rect& rect) = 0;
    // Something in the top-level window's tree was drawn, moved or shown.
    virtual void Changed(Window topLevel) = 0;
    virtual void CursorChanged(Window topLevel, Cursor cursor) = 0;
    // The top-level window's icon for the desktop (its task bar, its frame).
    virtual void IconChanged(Window /*topLevel*/, const Bitmap& /*icon*/) {}
    // Returns once every change reported so far is on the display.
    virtual void Flush() = 0;
    // Ends the back end's own threads (at process exit); later calls do nothing.
    virtual void Stop() = 0;
};

}  // namespace platform::ui
