/*
 * Turns a configuration's position and size into a capture rectangle. It copies the part of a
 * grabbed rectangle that falls inside that area into a packed buffer, with its position made
 * relative to the area. CropCaptureArea copies the overlap found by Intersect row by row.
 */
#include "common/capture_area_crop.h"

#include "common/cap_base.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace common {
namespace {

int32_t Clamp32(int64_t v) {
    // The value saturates instead of wrapping: left 2147483000 with width 1000 gives right
    // 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

Rect CaptureAreaOf(const ScrCapConfig& config) {
    // Computed wide: left + width may not fit 32 bits in a settings file.
    return {config.left, config.top, Clamp32(int64_t{config.left} + config.width),
            Clamp32(int64_t{config.top} + config.height)};
}

Rect Intersect(const Rect& a, const Rect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return {};
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    // When the rectangles miss each other, `r` is empty, and the all-zero rectangle is returned
    // instead.
    return r.IsEmpty() ? Rect{} : r;
}

int32_t CropCaptureArea(const Rect& area, Rect* rect, const uint8_t* pixels, uint8_t* out) {
    constexpr size_t kBytesPerPixel = 3;
    const Rect crop = Intersect(area, *rect);
    if (crop.IsEmpty()) return kGrabNothing;
    const size_t sourceRow = static_cast<size_t>(rect->Width()) * kBytesPerPixel;
    const size_t cropRow = static_cast<size_t>(crop.Width()) * kBytesPerPixel;
    // Starts at the crop's top-left corner inside the source. For example, rect left 100 and crop
    // left 110 skip 30 bytes at the start of each row.
    const uint8_t* from = pixels + static_cast<size_t>(crop.top - rect->top) * sourceRow +
                          static_cast<size_t>(crop.left - rect->left) * kBytesPerPixel;
    for (int32_t y = 0; y < crop.Height(); ++y) {
        std::memcpy(out + static_cast<size_t>(y) * cropRow, from + static_cast<size_t>(y) * sourceRow, cropRow);
    }
    *rect = {crop.left - area.left, crop.top - area.top, crop.right - area.left, crop.bottom - area.top};
    return kGrabChanged;
}

}  // namespace common
