#include "platform/ui/picture.h"

#include <algorithm>

namespace platform::ui {

Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(StrideFor24Bit(width_)),
      pixels_(static_cast<std::size_t>(stride_) * height_, 0) {}

}  // namespace platform::ui
