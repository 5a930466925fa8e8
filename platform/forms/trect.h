#pragma once
// TRect: a rectangle in pixels, right and bottom exclusive.

#include <cstdint>

namespace platform::forms {

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;

    static TRect FromSize(int32_t left, int32_t top, int32_t width, int32_t height) {
        return TRect{left, top, left + width, top + height};
    }
};

}  // namespace platform::forms
