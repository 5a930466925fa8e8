#pragma once
// The program's icons by resource number, as the tray loads them. A program
// registers its icon groups once at start-up; each group holds the same
// picture at several sizes and colour depths, and the tray picks the image
// that suits the size a desktop gives the icon.
//
// Threads: any.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::tray {

// One image of a group: straight (not premultiplied) 0xAARRGGBB pixels, top
// row first. Images of 16 and 256 colours hold colours of their palette
// with alpha 0 or 255 only, as their transparency mask gives.
struct IconImage {
    int width = 0;
    int height = 0;
    int bitCount = 32;  // 4 (16 colours), 8 (256 colours) or 32
    std::vector<std::uint32_t> pixels;

    bool operator==(const IconImage&) const = default;
};

using IconGroup = std::vector<IconImage>;

// Registers the group `number`, replacing one registered before.
void RegisterIconGroup(int number, IconGroup group);
// The group `number`; null when none is registered.
std::shared_ptr<const IconGroup> LoadIconGroup(int number);

// The image to scale for a square of `size` pixels: the smallest one at least
// that large (the largest one when none is), and of those the one of most
// colours. Null for an empty group.
const IconImage* BestIconImage(const IconGroup& group, int size);

}  // namespace platform::tray
