/*
 * Paints the simulated card's test frames straight into a caller's B, G, R byte buffer. Paint lays
 * the colour bars over the top three quarters of the frame and the grey band below them. It then
 * draws the moving block, whose left edge comes from BlockLeft, and finally a black box carrying
 * the frame number. Every rectangle goes through Canvas::Fill, which clips it to the frame. Later
 * fills paint over earlier ones, so the order of the fills decides what stays visible.
 */
#include "platform/card/card_test_picture.h"

#include <algorithm>
#include <array>
#include <string>

namespace platform::card {
namespace {

struct Bgr {
    uint8_t b, g, r;
};

// The classic bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Bgr, 8> kBars{{{255, 255, 255},
                                    {0, 255, 255},
                                    {255, 255, 0},
                                    {0, 255, 0},
                                    {255, 0, 255},
                                    {0, 0, 255},
                                    {255, 0, 0},
                                    {0, 0, 0}}};
constexpr Bgr kBand{48, 48, 48};
constexpr Bgr kBlock{255, 255, 255};
constexpr Bgr kDigitBackground{0, 0, 0};
constexpr Bgr kDigit{0, 255, 255};

// Digits 0 to 9 in a 5 x 7 cell, one byte a row, the leftmost dot in bit 4.
constexpr uint8_t kGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Wraps the frame's size and pixels. Its only job is to clip rectangles to the frame before
// filling them.
class Canvas {
public:
    Canvas(int width, int height, std::span<uint8_t> pixels) : width_(width), height_(height), pixels_(pixels) {}

    // Fills the part of the rectangle that lies inside the frame.
    void Fill(int left, int top, int right, int bottom, Bgr colour) {
        // Right and bottom edges are exclusive. A rectangle that lies wholly outside the frame
        // ends with top >= bottom or left >= right, so no pixel is written.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width_);
        bottom = std::min(bottom, height_);
        for (int y = top; y < bottom; ++y) {
            // Row y begins at byte y * width * 3. For example, with width 1024, pixel (10, 2)
            // starts at (2 * 1024 + 10) * 3 = 6174.
            uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + left) * 3;
            for (int x = left; x < right; ++x, p += 3) {
                p[0] = colour.b;
                p[1] = colour.g;
                p[2] = colour.r;
            }
        }
    }

private:
    int width_;
    int height_;
    std::span<uint8_t> pixels_;
};

int BandTop(int height) { return height * 3 / 4; }
int BlockSize(int height) { return std::max(1, (height - BandTop(height)) / 2); }

}  // namespace

int CardTestPicture::BlockLeft(uint32_t number, int width, int height) {
    // The block moves width / 64 pixels per frame and wraps so that it stays inside the frame. For
    // 1024 x 768: span = 1024 - 96 = 928 and step = 16, so frame 100 starts at 1600 % 928 = 672.
    const int span = std::max(1, width - BlockSize(height));
    const int step = std::max(1, width / 64);
    // The product is formed in 64 bits, so a large frame number times the step cannot overflow
    // before the modulo.
    return static_cast<int>((static_cast<uint64_t>(number) * step) % span);
}

void CardTestPicture::Paint(uint32_t number, int width, int height, std::span<uint8_t> pixels) {
    Canvas canvas(width, height, pixels);
    const int bandTop = BandTop(height);
    // Edges of width * i / 8 tile the width with no gap even when it is not a multiple of 8. For
    // example, width 10 gives the edges 0, 1, 2, 3, 5, 6, 7, 8, 10.
    for (int i = 0; i < 8; ++i) canvas.Fill(width * i / 8, 0, width * (i + 1) / 8, bandTop, kBars[i]);
    canvas.Fill(0, bandTop, width, height, kBand);

    const int block = BlockSize(height);
    const int blockLeft = BlockLeft(number, width, height);
    const int blockTop = bandTop + (height - bandTop - block) / 2;
    canvas.Fill(blockLeft, blockTop, blockLeft + block, blockTop + block, kBlock);

    // Digits of 5 x 7 dots, each dot a square of `dot` pixels, on a black
    // box with a margin of one dot.
    const std::string digits = std::to_string(number);
    // At a height of 768 a dot is 6 pixels and each digit advances 36 pixels. The box for "100" is
    // then 3 * 36 + 12 = 120 pixels wide and 54 tall.
    const int dot = std::max(1, height / 128);
    const int advance = 6 * dot;
    canvas.Fill(0, 0, static_cast<int>(digits.size()) * advance + 2 * dot, 9 * dot, kDigitBackground);
    for (size_t i = 0; i < digits.size(); ++i) {
        const int left = dot + static_cast<int>(i) * advance;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Bit 4 holds the leftmost column, so column c tests bit 4 - c.
                if ((kGlyphs[digits[i] - '0'][row] >> (4 - column)) & 1) {
                    const int x = left + column * dot;
                    const int y = dot + row * dot;
                    canvas.Fill(x, y, x + dot, y + dot, kDigit);
                }
            }
        }
    }
}

}  // namespace platform::card
