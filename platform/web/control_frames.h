#pragma once
// ControlFrames: the windows hosted controls are shown in, one per proxy,
// a top-level placed over the page at the proxy's box (device pixels of
// the page's view). The control fills the frame's client area.
//
// Threads: the ui thread that runs the page's controls.

#include "platform/ui/window.h"
#include "platform/web/page_message.h"

namespace platform::web {

class ControlFrames {
public:
    virtual ~ControlFrames() = default;
    // A frame at `box`, shown when the box is visible; None on failure.
    virtual ui::Window Create(const PageBox& box) = 0;
    // Moves and sizes the frame to `box`; hides it while the box is hidden.
    virtual void Place(ui::Window frame, const PageBox& box) = 0;
    virtual void Destroy(ui::Window frame) = 0;
};

}  // namespace platform::web
