#pragma once
// The duration an ASF file's header gives, read from the header's own bytes:
// the File Properties object's play duration less its preroll. libavformat
// drops it whenever the file's size differs from the one the header names
// (bytes appended, a copy cut short), and a cut needs it most then.
//
// Layout read (little-endian), in the header's objects (asf_header_objects.h):
//
//   File Properties GUID 8CABDCA1-A947-11CF-8EE4-00C00C205365; body: file
//                   id (16), file size (8), creation date (8), data packets
//                   (8), play duration (8, 100 ns), send duration (8),
//                   preroll (8, ms), flags (4; bit 0: broadcast, the
//                   durations are not valid), packet sizes and bit rate

#include <cstdint>
#include <optional>

#include "platform/media/asf_header_objects.h"

namespace platform {

class ReadStream;

// The header's play duration less its preroll, in 100-ns units, on the time
// line libavformat's demuxer gives the samples: it subtracts the low 32 bits
// of the preroll from every sample's time, and so does this. 0 or less when
// the preroll exceeds the play duration (the samples then lie before 0 on
// that time line). Nothing when the stream holds no ASF header with a File
// Properties object among its first kMaxAsfHeaderObjects, when the file is
// flagged as a broadcast, or when it gives no play duration (0, or one
// beyond a signed 64-bit number). The position is left where the reading
// ended.
std::optional<int64_t> ReadAsfHeaderDuration(ReadStream& stream);

}  // namespace platform
