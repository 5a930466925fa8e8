#pragma once
// UnzipTarget: where an unzipper puts what it extracts. Paths are checked
// member paths (extraction_plan.h): parts joined with "/", relative to the
// target's root.

#include <cstdint>
#include <string_view>

#include "platform/base/file_descriptor.h"
#include "platform/zip/extraction_plan.h"

namespace platform::zip {

class UnzipTarget {
public:
    virtual ~UnzipTarget() = default;
    // Asked before anything is written: throws platform::TextError when
    // what `extraction` declares would not fit (the sizes are the
    // archive's own, which extraction never exceeds).
    virtual void CheckRoom(const Extraction& extraction) = 0;
    // Makes the folder and any missing folder above it. Throws
    // platform::TextError when it cannot.
    virtual void MakeFolder(std::string_view path) = 0;
    // A new empty file open for writing, with permission bits `mode`,
    // replacing a file of that name; its folders are made on the way.
    // Throws platform::TextError when it cannot.
    virtual FileDescriptor CreateFile(std::string_view path, uint32_t mode) = 0;
};

}  // namespace platform::zip
