#pragma once
// A FileReader over a file opened for reading as raw bytes.

#include "cardlib/file_reader.h"
#include "platform/base/file_descriptor.h"

namespace cardlib {

class PosixFileReader : public FileReader {
public:
    // Opens `path`: 0, or the errno of the failed open.
    int Open(const char* path);

    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
    platform::FileDescriptor fd_;
    uint64_t size_ = 0;
};

}  // namespace cardlib
