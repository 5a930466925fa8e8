#pragma once
// UnzipTarget: where an unzipper puts what it extracts. Paths are the
// checked parts of extraction_plan.h, relative to the target's root.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/zip/extraction_plan.h"

namespace platform::zip {

class UnzipTarget {
public:
    virtual ~UnzipTarget() = default;
    // Asked before anything is written: throws platform::TextError when
    // what `plan` declares would not fit (the sizes are the archive's own,
    // which extraction never exceeds).
    virtual void CheckRoom(const std::vector<PlannedEntry>& plan) = 0;
    // Makes the folder and any missing folder above it. Throws
    // platform::TextError when it cannot.
    virtual void MakeFolder(const std::vector<std::string>& path) = 0;
    // A new empty file open for writing, with permission bits `mode`,
    // replacing a file of that name; its folders are made on the way.
    // Throws platform::TextError when it cannot.
    virtual FileDescriptor CreateFile(const std::vector<std::string>& path, uint32_t mode) = 0;
};

}  // namespace platform::zip
