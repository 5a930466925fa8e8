/*
 * Makes black, row-padded 24-bit bitmaps, turning negative sizes into zero, and paints rectangles
 * pixel by pixel in blue, green, red byte order.
 */
#include "platform/ui/picture.h"

#include <algorithm>

namespace platform::ui {

// A width of 5 needs 15 bytes per row, which StrideFor24Bit pads to a stride of 16.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(StrideFor24Bit(width_)),
      pixels_(static_cast<std::size_t>(stride_) * height_, 0) {}

void Bitmap::Fill(const Rect& area, Color color) {
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* p = Row(y) + area.left * 3;
        for (int x = area.left; x < area.right; ++x, p += 3) {
            p[0] = color.b;
            p[1] = color.g;
            p[2] = color.r;
        }
    }
}

}  // namespace platform::ui
