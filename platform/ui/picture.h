#pragma once
// 24-bit pictures: PictureView describes pixels owned elsewhere (a decoded
// frame, a canvas buffer), Bitmap owns its pixels. Pixels are blue, green,
// red bytes; rows are `stride` bytes apart.

#include "platform/ui/geometry.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

// A read-only view of a 24-bit picture. `bits` points at the first row in
// memory: the top row when topDown is true, the bottom row otherwise (the
// layout of a bitmap with positive height).
struct PictureView {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool topDown = true;

    bool IsEmpty() const { return bits == nullptr || width <= 0 || height <= 0; }
    // The row at y counted from the top, whatever the memory order.
    const std::uint8_t* Row(int y) const {
        return bits + static_cast<std::ptrdiff_t>(topDown ? y : height - 1 - y) * stride;
    }
    Color PixelAt(int x, int y) const {
        const std::uint8_t* p = Row(y) + x * 3;
        return Color{p[2], p[1], p[0]};
    }
};

// Rows padded to a multiple of four bytes, as the system's bitmaps are.
constexpr int StrideFor24Bit(int width) { return ((width * 24 + 31) / 32) * 4; }

// An owned, top-down 24-bit picture, black when made.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);
    explicit Bitmap(Size size) : Bitmap(size.width, size.height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    Size GetSize() const { return Size{width_, height_}; }
    std::uint8_t* Data() { return pixels_.data(); }
    const std::uint8_t* Data() const { return pixels_.data(); }
    std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    PictureView View() const { return PictureView{pixels_.data(), width_, height_, stride_, true}; }
    Color PixelAt(int x, int y) const { return View().PixelAt(x, y); }
    // Paints `area` in one colour; the area must lie inside the picture.
    void Fill(const Rect& area, Color color);

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace platform::ui
