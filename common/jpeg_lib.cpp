/*
 * Stores the clamped quality and computes row lengths of 3-byte pixels, packed or padded.
 */
#include "common/jpeg_lib.h"

#include <algorithm>

namespace common {

JpegLib::JpegLib(int quality, int bitsPerPixel)
    : quality_(std::clamp(quality, 1, 100)), bitsPerPixel_(bitsPerPixel) {}

size_t JpegLib::RowBytes(int width, bool padded) {
    const size_t packed = static_cast<size_t>(width) * 3;
    // Example: width 5 gives 15 packed bytes or 16 padded.
    return padded ? (packed + 3) / 4 * 4 : packed;
}

}  // namespace common
