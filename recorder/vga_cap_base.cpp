#include "recorder/vga_cap_base.h"

#include "common/capture_area_crop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace recorder {

using common::Rect;

void VGACapBase::SetFrameSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    previous_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * kBytesPerPixel, 0);
}

int32_t VGACapBase::Grab(Rect* rect, uint8_t* out, bool /*forceFull*/) {
    const bool acquired = AcquireFrame();
    if (firstGrab_) {
        // The whole frame, one more read from the card, seeds the
        // comparison.
        firstGrab_ = false;
        AcquireFrame();
        *rect = {0, 0, width_, height_};
        std::memcpy(previous_.data(), current_, previous_.size());
        std::memcpy(out, current_, previous_.size());
        return common::kGrabChanged;
    }
    // A frame that did not arrive whole is never compared nor passed on.
    if (!acquired) return common::kGrabNothing;
    if (config_.direct) return DetectChange(rect, out);
    *rect = {0, 0, width_, height_};
    return common::CropCaptureArea(common::CaptureAreaOf(config_), rect, current_, out);
}

int32_t VGACapBase::DetectChange(Rect* rect, uint8_t* out) {
    int32_t minColumn = width_;
    int32_t minRow = height_;
    int32_t maxColumn = 0;
    int32_t maxRow = 0;
    bool marked = false;
    const uint8_t* now = current_;
    const uint8_t* before = previous_.data();
    for (int32_t row = 0; row < height_; ++row) {
        // A run never reaches over a row's end.
        int32_t run = 0;
        for (int32_t column = 0; column < width_; ++column, now += kBytesPerPixel, before += kBytesPerPixel) {
            const int difference = std::abs(now[0] - before[0]) + std::abs(now[1] - before[1]) +
                                   std::abs(now[2] - before[2]);
            if (difference <= kPixelThreshold) {
                run = 0;
                continue;
            }
            if (++run <= kIgnoredRun) continue;
            marked = true;
            minColumn = std::min(minColumn, column - kIgnoredRun);
            minRow = std::min(minRow, row);
            maxColumn = std::max(maxColumn, column);
            maxRow = row;
        }
    }
    if (!marked) {
        *rect = {0, 0, width_, height_};
        return common::kGrabNothing;
    }

    Rect box{minColumn, minRow, 0, 0};
    if (box.left > 2) box.left -= 2;
    if (box.top > 2) box.top -= 2;
    // Right and bottom are exclusive: the last marked column and row lie
    // inside the box even where it cannot be widened past the frame.
    box.right = std::min(maxColumn + 2, width_);
    box.bottom = std::min(maxRow + 2, height_);

    const size_t frameRow = static_cast<size_t>(width_) * kBytesPerPixel;
    const size_t boxRow = static_cast<size_t>(box.Width()) * kBytesPerPixel;
    const uint8_t* from = current_ + static_cast<size_t>(box.top) * frameRow +
                          static_cast<size_t>(box.left) * kBytesPerPixel;
    for (int32_t y = 0; y < box.Height(); ++y) {
        std::memcpy(out + static_cast<size_t>(y) * boxRow, from + static_cast<size_t>(y) * frameRow, boxRow);
    }
    std::memcpy(previous_.data(), current_, previous_.size());
    *rect = box;
    return common::kGrabChanged;
}

}  // namespace recorder
