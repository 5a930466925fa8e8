/*
 * A Surface draws either on its own bitmap or on a caller's, and every method takes the one mutex.
 * Only the owned bitmap can be resized. After MarkDead, the size reads as zero and the owned
 * pixels are released.
 */
#include "platform/ui/surface.h"

#include <algorithm>
#include <cstring>

namespace platform::ui {

Surface::Surface(Window window, Size size)
    : window_(window), owned_(std::max(size.width, 0), std::max(size.height, 0)), target_(&owned_) {}

Surface::Surface(Bitmap& bitmap) : window_(Window::None), target_(&bitmap) {}

Size Surface::GetSize() const {
    std::lock_guard lock(mutex_);
    return dead_ ? Size{} : target_->GetSize();
}

void Surface::Resize(Size size, Color fill) {
    size.width = std::max(size.width, 0);
    size.height = std::max(size.height, 0);
    std::lock_guard lock(mutex_);
    // Resizing a caller's bitmap or a dead surface does nothing, and so does resizing to the
    // current size.
    if (dead_ || target_ != &owned_ || owned_.GetSize() == size) return;
    Bitmap resized(size);
    const int keptWidth = std::min(owned_.Width(), size.width);
    const int keptHeight = std::min(owned_.Height(), size.height);
    // A picture without width has no rows to copy (nor any memory).
    for (int y = 0; keptWidth > 0 && y < keptHeight; ++y) {
        std::memcpy(resized.Row(y), owned_.Row(y), static_cast<std::size_t>(keptWidth) * 3);
    }
    // Two fills cover the new parts: first the strip to the right of the kept block, then the
    // full-width rows below it. For example, going from 4x3 to 6x5 fills x 4 to 6 in rows 0 to 3,
    // then all of rows 3 to 5.
    resized.Fill(Rect{keptWidth, 0, size.width, keptHeight}, fill);
    resized.Fill(Rect{0, keptHeight, size.width, size.height}, fill);
    owned_ = std::move(resized);
}

void Surface::MarkDead() {
    std::lock_guard lock(mutex_);
    dead_ = true;
    owned_ = Bitmap();
}

}  // namespace platform::ui
