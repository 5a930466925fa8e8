#pragma once
// The picture of the simulated card's frames: eight colour bars, a white
// block that moves along the band below them with the frame number, and
// the frame number in large digits at the top left, so that a recording of
// the card shows at a glance which frames arrived and in which order.

#include <cstdint>
#include <span>

namespace platform::card {

class CardTestPicture {
public:
    // Paints frame `number` into `pixels`: width * height pixels of 3 bytes
    // (blue, green, red), top row first. Any size of at least 1 x 1 works;
    // what does not fit is clipped.
    static void Paint(uint32_t number, int width, int height, std::span<uint8_t> pixels);

    // The left edge of the moving block in frame `number`.
    static int BlockLeft(uint32_t number, int width, int height);
};

}  // namespace platform::card
