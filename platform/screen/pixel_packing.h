#pragma once
// Packing of 32-bit X pixels (blue, green, red, unused in memory order) into
// the system's 24-bit BGR rows.

#include <cstddef>
#include <cstdint>

namespace platform {

// Packs `height` rows of `width` 32-bit pixels, `sourceStride` bytes apart,
// into `out` as width * 3 bytes a row with no padding. `out` must not overlap
// the source.
void PackBgrxToBgr(const uint8_t* source, size_t sourceStride, int32_t width, int32_t height, uint8_t* out);

}  // namespace platform
