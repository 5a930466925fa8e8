#pragma once
// The objects of an ASF file's header, read from the header's own bytes:
// what the file says of itself that libavformat drops or renames (the
// duration when the file's size changed, the attributes as they are
// named and typed).
//
// Layout walked (little-endian):
//
//   Header object   GUID 75B22630-668E-11CF-A6D9-00AA0062CE6C, size (8),
//                   number of objects (4), two reserved bytes; its objects
//                   follow, each a GUID, its size (8, itself included), body

#include <cstdint>
#include <functional>

namespace platform {

class ReadStream;

// The header objects looked at, at most: a header holds about ten.
inline constexpr uint32_t kMaxAsfHeaderObjects = 1024;

// One object of the header: its GUID as it lies in the file, where its body
// starts in the stream and the body's size (both inside the header object).
struct AsfHeaderObject {
    const uint8_t* guid = nullptr;  // 16 bytes, valid during the visit only
    uint64_t bodyOffset = 0;
    uint64_t bodySize = 0;
};

// Calls `visit` for each of the first kMaxAsfHeaderObjects objects of the
// header at the stream's start, in order, until it returns false; the walk
// ends early at an object whose size does not fit the header. False when
// the stream holds no ASF header object. The stream's position is left
// where the reading ended.
bool WalkAsfHeaderObjects(ReadStream& stream, const std::function<bool(const AsfHeaderObject&)>& visit);

// Reads exactly `size` bytes at `offset`; false when the stream cannot.
bool ReadAsfBytes(ReadStream& stream, uint64_t offset, uint8_t* buffer, uint32_t size);

}  // namespace platform
