/*
 * Paints a deterministic desktop into a packed 24-bit buffer and copies blocks out of it.
 * MakeScreenPicture sizes the buffer, then one Painter draws in order (background, two windows, a
 * photo, a task bar with text), each later shape covering the earlier ones. The Painter's random
 * state starts from a constant, so two pictures of the same size come out byte for byte equal.
 */
#include "bench/jpeg/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bench {

namespace {

// Draws onto a picture held by reference, so the picture must outlive it; all shapes draw from one
// random sequence, so the order of calls decides the content.
class Painter {
public:
    explicit Painter(ScreenPicture& picture) : p_(picture) {}

    // Fills the half-open box [x0,x1) x [y0,y1), clipped to the picture; an empty or fully outside
    // box writes nothing.
    void Fill(int x0, int y0, int x1, int y1, uint8_t b, uint8_t g, uint8_t r) {
        for (int y = std::max(y0, 0); y < std::min(y1, p_.height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, p_.width); ++x) Put(x, y, b, g, r);
        }
    }

    void Put(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        // Bytes are stored B, G, R, and the size_t cast keeps the offset from overflowing int:
        // (10, 2) in a 1920-wide picture is at (2*1920+10)*3 = 11550.
        uint8_t* px = &p_.pixels[(static_cast<size_t>(y) * p_.width + x) * 3];
        px[0] = b;
        px[1] = g;
        px[2] = r;
    }

    uint32_t Random() {
        // A linear congruential step modulo 2^32 by unsigned wrap-around; the shift drops the low
        // bits, which repeat fastest, leaving 24 bits.
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }

    // Lines of "text": glyph cells of 7 x 12 pixels with random strokes,
    // words of 2 to 9 glyphs.
    void Text(int x0, int y0, int x1, int y1) {
        for (int line = y0 + 6; line + 12 < y1; line += 18) {
            int x = x0 + 8;
            while (x + 70 < x1) {
                const int glyphs = 2 + static_cast<int>(Random() % 8);
                for (int g = 0; g < glyphs; ++g, x += 8) Glyph(x, line);
                x += 8;
                if (Random() % 9 == 0) break;  // short line
            }
        }
    }

    void Glyph(int x, int y) {
        // The low six bits of one draw each switch one stroke on, so a cell may also stay blank.
        const uint32_t bits = Random();
        if (bits & 1) Fill(x + 1, y + 2, x + 2, y + 11, 40, 40, 40);   // left stem
        if (bits & 2) Fill(x + 5, y + 4, x + 6, y + 11, 40, 40, 40);   // right stem
        if (bits & 4) Fill(x + 1, y + 4, x + 6, y + 5, 40, 40, 40);    // top bar
        if (bits & 8) Fill(x + 1, y + 10, x + 6, y + 11, 40, 40, 40);  // bottom bar
        if (bits & 16) Fill(x + 2, y + 7, x + 5, y + 8, 90, 90, 90);   // middle, lighter
        if (bits & 32) Fill(x + 3, y + 1, x + 4, y + 3, 120, 120, 120);
    }

    void Window(int x0, int y0, int x1, int y1) {
        Fill(x0, y0, x1, y1, 160, 160, 160);
        for (int y = y0 + 1; y < y0 + 28; ++y) {  // title bar, a blue gradient
            for (int x = x0 + 1; x < x1 - 1; ++x) {
                // t runs from 0 at the left edge towards 255 at the right; in a 100-wide window, x
                // = x0 + 50 gives t = 127, blue 175 and green 132.
                const int t = 255 * (x - x0) / (x1 - x0);
                Put(x, y, static_cast<uint8_t>(200 - t / 5), static_cast<uint8_t>(90 + t / 3), 20);
            }
        }
        Fill(x0 + 1, y0 + 28, x1 - 1, y1 - 1, 255, 255, 255);
        Text(x0 + 1, y0 + 30, x1 - 1, y1 - 1);
    }

    void Photo(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // v stays within [-2, 2]; at v = 0 a pixel is B 90, G 120, R 140 before noise of
                // -8 to 8, and clamping keeps larger swings inside a byte.
                const double v = std::sin(x * 0.05) * std::cos(y * 0.07) + std::sin((x + y) * 0.013);
                const int noise = static_cast<int>(Random() % 17) - 8;
                Put(x, y, static_cast<uint8_t>(std::clamp(90 + static_cast<int>(60 * v) + noise, 0, 255)),
                    static_cast<uint8_t>(std::clamp(120 + static_cast<int>(50 * v) + noise, 0, 255)),
                    static_cast<uint8_t>(std::clamp(140 - static_cast<int>(40 * v) + noise, 0, 255)));
            }
        }
    }

private:
    ScreenPicture& p_;
    uint32_t seed_ = 12345;
};

}  // namespace

// Copies row by row, since source rows lie width*3 bytes apart and output rows cropWidth*3; the
// caller keeps the block inside the picture.
std::vector<uint8_t> ScreenPicture::Crop(int x, int y, int cropWidth, int cropHeight) const {
    std::vector<uint8_t> out(static_cast<size_t>(cropWidth) * cropHeight * 3);
    for (int row = 0; row < cropHeight; ++row) {
        std::memcpy(&out[static_cast<size_t>(row) * cropWidth * 3],
                    &pixels[(static_cast<size_t>(y + row) * width + x) * 3], static_cast<size_t>(cropWidth) * 3);
    }
    return out;
}

ScreenPicture MakeScreenPicture(int width, int height) {
    ScreenPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 3);
    Painter painter(picture);
    // For 1920 x 1080 the windows span (40,30)-(1152,864) and (960,180)-(1860,960), and the 400 x
    // 260 photo sits at (1000,240) inside the second.
    painter.Fill(0, 0, width, height, 165, 110, 58);  // desktop
    painter.Window(40, 30, width * 3 / 5, height * 4 / 5);
    painter.Window(width / 2, height / 6, width - 60, height - 120);
    painter.Photo(width / 2 + 40, height / 6 + 60, width / 2 + 440, height / 6 + 320);
    painter.Fill(0, height - 40, width, height, 60, 50, 40);  // task bar
    painter.Text(0, height - 40, width / 3, height);
    return picture;
}

}  // namespace bench
