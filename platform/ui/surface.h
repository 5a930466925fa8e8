#pragma once
// The pixels a DeviceContext draws on: a window's client-area surface, kept
// by the window and resized by its owner, or a caller's Bitmap. Every access
// takes the surface's own lock, so contexts on several threads, the owner's
// resizing and the back end's presenting may meet at any time.

#include "platform/ui/picture.h"
#include "platform/ui/window.h"

#include <mutex>
#include <optional>

namespace platform::ui {

class Surface {
public:
    // A window's surface, black.
    Surface(Window window, Size size);
    // A surface over a caller's bitmap (not owned).
    explicit Surface(Bitmap& bitmap);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Window OwnerWindow() const { return window_; }

    // Calls draw(bitmap, clip) under the lock; nothing once the window is gone.
    template <typename Draw>
    void WithPixels(Draw&& draw) {
        std::lock_guard lock(mutex_);
        if (dead_) return;
        draw(*target_, Rect{0, 0, target_->Width(), target_->Height()});
    }

    Size GetSize() const;
    // Changes the size, keeping what overlaps; new parts get `fill`.
    void Resize(Size size, Color fill);
    // The window is gone: later drawing does nothing.
    void MarkDead();

private:
    mutable std::mutex mutex_;
    const Window window_;
    Bitmap owned_;
    Bitmap* target_;
    bool dead_ = false;
};

}  // namespace platform::ui
