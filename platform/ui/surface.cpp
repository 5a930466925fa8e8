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
    if (dead_ || target_ != &owned_ || owned_.GetSize() == size) return;
    Bitmap resized(size);
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* row = resized.Row(y);
        const int kept = y < owned_.Height() ? std::min(owned_.Width(), size.width) : 0;
        if (kept > 0) std::memcpy(row, owned_.Row(y), static_cast<std::size_t>(kept) * 3);
        for (int x = kept; x < size.width; ++x) {
            row[x * 3] = fill.b;
            row[x * 3 + 1] = fill.g;
            row[x * 3 + 2] = fill.r;
        }
    }
    owned_ = std::move(resized);
}

void Surface::MarkDead() {
    std::lock_guard lock(mutex_);
    dead_ = true;
    owned_ = Bitmap();
}

}  // namespace platform::ui
