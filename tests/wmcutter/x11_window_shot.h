#pragma once
// The pixels an X server shows in a window, read back for checks and kept
// as a PNG with the test output ($KVD_TEST_OUTPUT) for a person to look at.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace cuttest {

struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top-down

    uint32_t PixelAt(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
    // Kept as `name`.png in the test output's folder; its path.
    std::string SavePng(const std::string& name) const;
};

// The window's whole area as the server holds it now.
WindowShot TakeWindowShot(Display* display, unsigned long window);

}  // namespace cuttest
