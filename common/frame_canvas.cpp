/*
 * Keeps one recording's full frame in memory and shows it in a window. Resize allocates two
 * buffers of equal size: a scratch picture that records are decoded into, and the full frame,
 * whose rows are padded as the codec pads them. Paste and PastePicture copy packed rows into the
 * full frame at a rectangle through CopyIn. Draw fits the full frame into the window with
 * FitPicture, composes it on a memory bitmap kept between calls, and copies that bitmap to the
 * window. Each public member function takes the one mutex, and ClearInitialised must come before
 * each new Resize.
 */
#include "common/frame_canvas.h"

#include <cstring>
#include <new>

#include "common/jpeg_lib.h"

namespace common {

// Each side is first capped at the space available, then the side that shrank less is cut back to
// keep the aspect ratio. Example: 1920 x 1080 into 800 x 600 is capped to 800 x 600. Since
// 1080*800 < 600*1920, fh becomes 800*1080/1920 = 450, fw stays 800, and the picture lands at 0,
// 75. A 640 x 480 picture in the same space keeps its size and lands at 80, 60.
FittedRect FitPicture(int width, int height, int availableWidth, int availableHeight) {
    int64_t fw = width;
    int64_t fh = height;
    if (width > availableWidth) fw = availableWidth;
    if (height > availableHeight) fh = availableHeight;
    // height / width < fh / fw and width / height < fw / fh, compared by
    // cross-multiplying: exact for these sizes, and no division by a fitted
    // side that has shrunk to 0.
    if (int64_t{height} * fw < fh * width) fh = fw * height / width;
    if (int64_t{width} * fh < fw * height) fw = fh * width / height;
    FittedRect fitted;
    fitted.width = static_cast<int>(fw);
    fitted.height = static_cast<int>(fh);
    // Centred by half the spare room, rounded down; with no spare room the origin is 0.
    fitted.x = availableWidth > fw ? static_cast<int>((availableWidth - fw) / 2) : 0;
    fitted.y = availableHeight > fh ? static_cast<int>((availableHeight - fh) / 2) : 0;
    return fitted;
}

FrameCanvas::FrameCanvas() = default;

FrameCanvas::~FrameCanvas() { FreeBuffers(); }

void FrameCanvas::SetTopDown(bool topDown) {
    std::lock_guard lock(mutex_);
    topDown_ = topDown;
}

// Example: width 1366 gives 4098 packed bytes per row, padded to 4100, so 768 rows take 3,148,800
// bytes.
size_t FrameCanvas::ImageSizeFor(int width, int height) {
    // The cut encodes the full frame with padded rows, so its stride is the
    // codec's.
    return JpegLib::RowBytes(width, true) * static_cast<size_t>(height);
}

bool FrameCanvas::Takes(const Rect& area) {
    int width = 0;
    int height = 0;
    // The size test runs only when SidesWithin accepts the area, on the sides it filled in.
    return area.SidesWithin(kMaxSide, width, height) && ImageSizeFor(width, height) <= kMaxImageBytes;
}

size_t FrameCanvas::PicturesSizeFor(const Rect& area) {
    if (!Takes(area)) return 0;
    // Doubled because Resize allocates both the scratch picture and the full frame at ImageSize
    // bytes.
    return 2 * ImageSizeFor(area.right - area.left, area.bottom - area.top);
}

void FrameCanvas::Resize(const Rect& area) {
    std::lock_guard lock(mutex_);
    // An initialised canvas keeps its buffers and size until ClearInitialised.
    if (initialised_) return;
    int width = 0;
    int height = 0;
    if (!area.SidesWithin(kMaxSide, width, height)) return;
    const size_t imageSize = ImageSizeFor(width, height);
    if (imageSize > kMaxImageBytes) return;
    const int stride = static_cast<int>(JpegLib::RowBytes(width, true));
    // Both buffers are allocated into locals and moved in only when both succeed, so a failed
    // allocation leaves the earlier buffers and size as they were.
    platform::ZeroedPages scratch(imageSize);
    platform::ZeroedPages fullFrame(imageSize);
    if (!scratch || !fullFrame) return;
    scratch_ = std::move(scratch);
    fullFrame_ = std::move(fullFrame);
    area_ = area;
    width_ = width;
    height_ = height;
    stride_ = stride;
    imageSize_ = imageSize;
    // The row order is fixed here, so a SetTopDown after Resize affects only the next Resize.
    frameTopDown_ = topDown_;
    initialised_ = true;
}

void FrameCanvas::ClearInitialised() {
    std::lock_guard lock(mutex_);
    initialised_ = false;
}

bool FrameCanvas::IsInitialised() const {
    std::lock_guard lock(mutex_);
    return initialised_;
}

void FrameCanvas::Paste(const Rect& rect, bool clear) {
    std::lock_guard lock(mutex_);
    if (!fullFrame_) return;
    if (clear) {
        std::memset(fullFrame_.get(), 0, imageSize_);
        return;
    }
    CopyIn(rect, scratch_.get());
}

void FrameCanvas::PastePicture(const Rect& rect, const uint8_t* pixels) {
    std::lock_guard lock(mutex_);
    if (!fullFrame_ || pixels == nullptr) return;
    CopyIn(rect, pixels);
}

void FrameCanvas::CopyIn(const Rect& rect, const uint8_t* source) {
    if (!area_.Holds(rect)) return;
    // Inside the area, so every difference below is at most kMaxSide.
    const size_t rowBytes = static_cast<size_t>(rect.right - rect.left) * kBytesPerPixel;
    const int rows = rect.bottom - rect.top;
    // Example: with the area at 100, 50 and rect at 110, 60, the copy starts 10 strides plus 30
    // bytes into the full frame.
    uint8_t* target = fullFrame_.get() + static_cast<size_t>(rect.top - area_.top) * stride_ +
                      static_cast<size_t>(rect.left - area_.left) * kBytesPerPixel;
    for (int row = 0; row < rows; ++row) {
        std::memcpy(target, source, rowBytes);
        source += rowBytes;
        target += stride_;
    }
}

void FrameCanvas::Draw(platform::ui::Window window, int left, int top, int right, int bottom, bool caption,
                       bool reserveBar) {
    namespace ui = platform::ui;
    std::lock_guard lock(mutex_);
    ui::DeviceContext windowDc = ui::GetDC(window);
    const int64_t availableWidth = int64_t{right} - left;
    // Computed in 64 bits so that extreme coordinates cannot overflow before the kMaxSide check
    // below.
    const int64_t availableHeight = int64_t{bottom} - top - (reserveBar ? kBarReserve : 0);
    if (!initialised_ || !fullFrame_ || width_ == 0 || height_ == 0) return;
    if (availableWidth < 1 || availableHeight < 1 || availableWidth > kMaxSide || availableHeight > kMaxSide) return;
    const int aw = static_cast<int>(availableWidth);
    const int ah = static_cast<int>(availableHeight);
    // The memory surface has the size of the area drawn, not the screen's:
    // a small player keeps a small one. It is made again only when that
    // size changes (entering or leaving full screen, a resized window).
    if (!memory_ || memory_->Width() != aw || memory_->Height() != ah) {
        // The context made over the old bitmap is replaced before that bitmap is destroyed; a new
        // context is then made over the new bitmap.
        memoryDc_ = ui::DeviceContext();
        memory_.reset();
        memory_ = std::make_unique<ui::Bitmap>(aw, ah);
        memoryDc_ = ui::DeviceContext(*memory_);
    }
    fitted_ = FitPicture(width_, height_, aw, ah);
    const ui::Rect picture = ui::Rect::FromSize(fitted_.x, fitted_.y, fitted_.width, fitted_.height);

    // Black only around the picture: the picture covers the rest.
    const ui::Rect borders[] = {
        {0, 0, aw, picture.top},
        {0, picture.bottom, aw, ah},
        {0, picture.top, picture.left, picture.bottom},
        {picture.right, picture.top, aw, picture.bottom},
    };
    // Example: a picture of 800 x 450 at 0, 75 in 800 x 600 fills the bands 0..75 and 525..600;
    // the side bands are empty and skipped.
    for (const ui::Rect& border : borders) {
        if (!border.IsEmpty()) memoryDc_.FillRect(border, ui::kBlack);
    }
    if (!picture.IsEmpty()) {
        memoryDc_.StretchBlit(picture, ui::PictureView{fullFrame_.get(), width_, height_, stride_, frameTopDown_});
    }
    if (caption) memoryDc_.DrawText({fitted_.x, fitted_.y}, "正在缓冲...");

    const ui::Rect shown{0, 0, aw, ah};
    // Source and target rectangles are equal, so this copy does not scale.
    windowDc.StretchBlit(shown, memory_->View(), shown);
}

void FrameCanvas::FreeBuffers() {
    std::lock_guard lock(mutex_);
    // initialised_ stays set, so Resize keeps refusing until ClearInitialised.
    scratch_.reset();
    fullFrame_.reset();
}

void FrameCanvas::DropSurface() {
    std::lock_guard lock(mutex_);
    memoryDc_ = platform::ui::DeviceContext();
    memory_.reset();
}

uint8_t* FrameCanvas::Scratch() {
    std::lock_guard lock(mutex_);
    return scratch_.get();
}

size_t FrameCanvas::ScratchSize() const {
    std::lock_guard lock(mutex_);
    return scratch_.size();
}

const uint8_t* FrameCanvas::FullFrame() const {
    std::lock_guard lock(mutex_);
    return fullFrame_.get();
}

int FrameCanvas::Width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

int FrameCanvas::Height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

int FrameCanvas::Stride() const {
    std::lock_guard lock(mutex_);
    return stride_;
}

size_t FrameCanvas::ImageSize() const {
    std::lock_guard lock(mutex_);
    return imageSize_;
}

Rect FrameCanvas::Area() const {
    std::lock_guard lock(mutex_);
    return area_;
}

FittedRect FrameCanvas::Fitted() const {
    std::lock_guard lock(mutex_);
    return fitted_;
}

platform::ui::Size FrameCanvas::SurfaceSize() const {
    std::lock_guard lock(mutex_);
    return memory_ ? memory_->GetSize() : platform::ui::Size{};
}

}  // namespace common
