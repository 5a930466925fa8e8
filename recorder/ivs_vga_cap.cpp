/*
 * Brings the kit up in two stages, a throwaway capture and then the kept one, checks the reported
 * size against kMaxFrameBytes, and sets the base class's frame size and current frame.
 * AcquireFrame then converts each kit image into that same buffer.
 */
#include "recorder/ivs_vga_cap.h"

#include "platform/base/text_error.h"
#include "platform/base/tick.h"

#include <cstring>

namespace recorder {

namespace card = platform::card;

IVSVGACap::IVSVGACap() {
    {
        // The kit is warmed up with a capture of its own before the one
        // that is kept.
        KitCapture warmUp(kDeviceName, 0);
        if (!warmUp.Created()) throw platform::TextError(kStartFailed);
        platform::SleepMs(kWarmUpStepMs);
        warmUp.Property(card::kKitPropertyHeight);
        platform::SleepMs(kWarmUpStepMs);
    }
    platform::SleepMs(kWarmUpStepMs);

    capture_.emplace(kDeviceName, 0);
    if (!capture_->Created()) throw platform::TextError(kStartFailed);
    const int32_t height = capture_->Property(card::kKitPropertyHeight);
    const int32_t width = capture_->Property(card::kKitPropertyWidth);
    // Both sides are widened to 64 bits before multiplying, so a size such as 1024 x 768 x
    // kBytesPerPixel is compared without overflow; a side of 0 or less is rejected before the
    // casts.
    if (width <= 0 || height <= 0 || uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) *
                                             kBytesPerPixel > kMaxFrameBytes) {
        throw platform::TextError(kStartFailed);
    }
    // Images as large as the input, so that none is scaled.
    capture_->SetOutSize(height, width);
    capture_->Start(0);
    SetFrameSize(width, height);
    // Sized from FrameBytes only after SetFrameSize, so the buffer matches the dimensions just
    // set; it starts zeroed.
    current_.assign(FrameBytes(), 0);
    SetCurrentFrame(current_.data());
}

IVSVGACap::~IVSVGACap() = default;

void IVSVGACap::ConvertFrame(const uint8_t* image, int32_t width, int32_t height, uint8_t* frame) {
    const size_t imageRow = static_cast<size_t>(width) * 4;
    // Rows are walked from the last image row down while frame moves forward, which turns
    // bottom-first into top-first: with height 2, image row 1 fills the frame's first row.
    for (int32_t row = height - 1; row >= 0; --row) {
        const uint8_t* pixel = image + static_cast<size_t>(row) * imageRow;
        for (int32_t column = 0; column < width; ++column, pixel += 4, frame += kBytesPerPixel) {
            std::memcpy(frame, pixel, kBytesPerPixel);
        }
    }
}

bool IVSVGACap::AcquireFrame() {
    const uint8_t* image = capture_->OutImage();
    // Without an image the current frame stays as it was.
    if (image == nullptr) return false;
    ConvertFrame(image, Width(), Height(), current_.data());
    return true;
}

}  // namespace recorder
