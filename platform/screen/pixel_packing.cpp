/*
 * Packs 32-bit pixels to 24 bits row by row: PackBgrxToBgr steps through the source by its stride
 * and through the output by width * 3, and calls a row packer that FastestPackRow picks once.
 * PackRowPortable is the fallback packer and also packs the pixels left over by faster ones.
 */
#include "platform/screen/pixel_packing.h"

#include "platform/screen/pixel_packing_row.h"

#include <bit>
#include <cstring>

namespace platform {
namespace {

// The masks and shifts below take byte 0 of a pixel as the low byte of its loaded word.
static_assert(std::endian::native == std::endian::little, "pixel words are packed as little-endian");

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

void PackRowPortable(const uint8_t* in, int32_t width, uint8_t* out) {
    int32_t x = 0;
    // Four pixels (16 bytes) become three words (12 bytes), all in
    // registers: several times faster than three single bytes a pixel.
    for (; x + 4 <= width; x += 4, in += 16, out += 12) {
        const uint32_t p0 = Load32(in);
        const uint32_t p1 = Load32(in + 4);
        const uint32_t p2 = Load32(in + 8);
        const uint32_t p3 = Load32(in + 12);
        // The first word holds pixel 0's three bytes, with pixel 1's first byte as its top byte;
        // the next two words carry on the same 12-byte stream.
        Store32(out, (p0 & 0x00FFFFFFu) | (p1 << 24));
        Store32(out + 4, ((p1 >> 8) & 0x0000FFFFu) | (p2 << 16));
        Store32(out + 8, ((p2 >> 16) & 0x000000FFu) | (p3 << 8));
    }
    for (; x < width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void PackBgrxToBgr(const uint8_t* source, size_t sourceStride, int32_t width, int32_t height, uint8_t* out) {
    if (width <= 0 || height <= 0) return;
    // Picked on the first call and kept; the language runs this initializer once even when several
    // threads call at the same time.
    static const PackRowFunction packRow = FastestPackRow();
    // Output rows have no padding: a width of 5 gives 15 bytes a row, whatever the source stride.
    const size_t outStride = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        packRow(source + static_cast<size_t>(y) * sourceStride, width, out + static_cast<size_t>(y) * outStride);
    }
}

}  // namespace platform
