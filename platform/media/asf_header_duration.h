#pragma once
// The duration an ASF file's header gives, read from the header's own bytes:
// the File Properties object's play duration less its preroll. libavformat
// drops it whenever the file's size differs from the one the header names
// (bytes appended, a copy cut short), and a cut needs it most then.
//
// Layout read (little-endian):
//
//   Header object   GUID 75B22630-668E-11CF-A6D9-00AA0062CE6C, size (8),
//                   number of objects (4), two reserved bytes; its objects
//                   follow, each a GUID, its size (8, itself included), body
//   File Properties GUID 8CABDCA1-A947-11CF-8EE4-00C00C205365; body: file
//                   id (16), file size (8), creation date (8), data packets
//                   (8), play duration (8, 100 ns), send duration (8),
//                   preroll (8, ms), flags (4; bit 0: broadcast, the
//                   durations are not valid), packet sizes and bit rate

#include <cstdint>
#include <optional>

namespace platform {

class ReadStream;

// The header objects looked at, at most: a header holds about ten.
inline constexpr uint32_t kMaxAsfHeaderObjects = 1024;

// The header's duration in 100-ns units, read from the stream's start; the
// position is left where the reading ended. Nothing when the stream holds no
// ASF header with a File Properties object among its first
// kMaxAsfHeaderObjects, when the file is flagged as a broadcast, or when the
// play duration does not exceed the preroll.
std::optional<uint64_t> ReadAsfHeaderDuration(ReadStream& stream);

}  // namespace platform
