#pragma once
// tagINDEX: the recording file's index record and the header of a screen
// frame on the capture server's TCP stream. 32 bytes, little-endian:
//
//   offset  size  field
//        0     2  type    int16   1 = screen rectangle, 0 = deleted
//        2     2  flags   int16   0 unclassified, 1 full frame, 2 partial
//        4     4  time    uint32  ms since the recording started
//        8     4  size    uint32  payload bytes; 1 = key-frame marker,
//                                 0x30303030 = unwritten slot, 0 = none
//       12    16  rect    4 x int32 left, top, right, bottom (exclusive)
//       28     4  offset  uint32  absolute file offset of the payload
//
// In memory the record also carries `data`, the caller's payload buffer; it
// never crosses a file or wire boundary, so it survives every read.

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Whether `inner` is not empty and lies wholly inside this rectangle.
    bool Holds(const Rect& inner) const {
        return !inner.IsEmpty() && inner.left >= left && inner.top >= top && inner.right <= right &&
               inner.bottom <= bottom;
    }
    // Width and height when both lie in 1..maxSide; false otherwise. Computed
    // in 64 bits: coordinates from files and the network may lie so far
    // apart that Width() would overflow.
    bool SidesWithin(int32_t maxSide, int& width, int& height) const {
        const int64_t w = int64_t{right} - left;
        const int64_t h = int64_t{bottom} - top;
        if (w < 1 || h < 1 || w > maxSide || h > maxSide) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    bool operator==(const Rect&) const = default;
};

struct tagINDEX {
    int16_t type = 0;
    int16_t flags = 0;
    uint32_t time = 0;
    uint32_t size = 0;
    Rect rect;
    uint32_t offset = 0;
    uint8_t* data = nullptr;  // in memory only
};

namespace index_record {

constexpr size_t kSize = 32;
constexpr int16_t kTypeRectangle = 1;
constexpr int16_t kTypeDeleted = 0;
constexpr int16_t kFlagsUnclassified = 0;
constexpr int16_t kFlagsFullFrame = 1;
constexpr int16_t kFlagsPartial = 2;
constexpr uint32_t kSizeKeyFrameMarker = 1;
constexpr uint32_t kUnwritten = 0x30303030;  // the ASCII text "0000"

using Bytes = std::array<uint8_t, kSize>;

// Writes the 32 wire bytes of `record` (not `data`) to `out`.
void Encode(const tagINDEX& record, uint8_t* out);
Bytes Encode(const tagINDEX& record);
// Reads the 32 bytes at `in` into `record`, leaving `record.data` untouched.
void Decode(const uint8_t* in, tagINDEX& record);

}  // namespace index_record
}  // namespace common
