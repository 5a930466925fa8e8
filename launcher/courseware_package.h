#pragma once
// CoursewarePackage: the launcher's own program file read as a courseware
// package, a copy of the launcher with a ZIP archive and a trailer
// appended (integers little-endian):
//
//   offset     size           content
//   0          Z              the launcher's program image
//   Z          size - Z - 7   the ZIP archive
//   size - 7   4              Z, a signed 32-bit offset
//   size - 3   3              "EXE" (upper case)
//
// One descriptor serves the trailer check and the copy, and every read is
// positional (pread), so the two always see the same file. One thread.

#include <cstdint>
#include <string>

#include "platform/base/file_descriptor.h"

namespace launcher {

class CoursewarePackage {
public:
    // Opens `path` for reading. Throws platform::TextError when it cannot.
    explicit CoursewarePackage(const std::string& path);

    // Whether the file ends in the trailer; on true ZipOffset() holds Z.
    // A file shorter than the trailer is no package.
    bool IsPacked();
    int32_t ZipOffset() const { return zipOffset_; }

    // Writes the archive (Z up to the trailer) to `out` at its position.
    // Throws platform::TextError, as a damaged package, unless
    // 0 <= Z <= size - 7 when the copy starts, and when a read or write
    // fails or the file ends early.
    void CopyArchive(int out) const;

private:
    platform::FileDescriptor file_;
    int32_t zipOffset_ = 0;
};

}  // namespace launcher
