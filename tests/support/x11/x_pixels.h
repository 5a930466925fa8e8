#pragma once
// Pixels read back from an X server, for tests that check what a window
// shows, and kept as PNG files with the test output ($KVD_TEST_OUTPUT) for
// a person to look at.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

struct _XDisplay;

namespace testsupport {

// Each value as the server holds it: 0x00RRGGBB on the 24-bit screen,
// 0xAARRGGBB in a 32-bit window. Top row first.
struct XPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;

    std::uint32_t At(int x, int y) const { return values.at(static_cast<size_t>(y) * width + x); }
    bool operator==(const XPixels&) const = default;
};

// `area` of a drawable (a window, or the root window for the screen), in
// its own coordinates; empty when it cannot be read.
XPixels ReadXPixels(_XDisplay* display, unsigned long drawable, const platform::ui::Rect& area);
// A window's whole area; empty when it is gone.
XPixels ReadXWindow(_XDisplay* display, unsigned long window);

// The pixels' colours (alpha left out) as `name`.png in the folder
// `folder` below the test output ("" for the output itself); the file's
// path, or an empty text when it could not be written.
std::string KeepPng(const XPixels& pixels, const std::string& folder, const std::string& name);

}  // namespace testsupport
