#pragma once
// ArgbPicture: pixels with alpha, premultiplied (0xAARRGGBB, each colour
// already multiplied by its alpha), top row first: an icon as a display
// draws it.

#include <cstdint>
#include <vector>

#include "platform/tray/icon_resources.h"

namespace platform::tray {

struct ArgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const ArgbPicture&) const = default;
};

// The group drawn into a width x height area: its best image (BestIconImage)
// scaled to the largest square that fits, centred; transparent around it.
// A null or empty group gives a transparent area.
ArgbPicture IconPicture(const IconGroup* group, int width, int height);

// A premultiplied pixel drawn over an opaque colour (0x00RRGGBB): the colour
// shown.
std::uint32_t Over(std::uint32_t premultiplied, std::uint32_t background);

}  // namespace platform::tray
