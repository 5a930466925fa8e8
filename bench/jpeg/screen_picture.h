#pragma once
// A synthetic desktop for the benchmarks: what a lesson's screen holds
// (flat backgrounds, windows with title bars, lines of small dark text, one
// photo), 24-bit BGR, packed rows, deterministic.

#include <cstdint>
#include <vector>

namespace bench {

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x 3 bytes per row

    // Copies the width x height block at (x, y) out with packed rows.
    std::vector<uint8_t> Crop(int x, int y, int cropWidth, int cropHeight) const;
};

ScreenPicture MakeScreenPicture(int width, int height);

}  // namespace bench
