#pragma once
// MemoryFile: bytes as a file that exists in memory only (memfd), with a
// path that opens it, for fuzz targets that feed their input to code that
// opens files by name.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/file_descriptor.h"

namespace testsupport {

class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("input", MFD_CLOEXEC)) {
        if (fd_.Valid()) platform::WriteAll(fd_.Get(), {reinterpret_cast<const char*>(data), size});
    }
    bool ok() const { return fd_.Valid(); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_.Get()); }

private:
    platform::FileDescriptor fd_;
};

}  // namespace testsupport
