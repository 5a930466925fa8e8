#pragma once
// Where the firmware loader reads its file from: an opened file, or bytes
// in memory in tests and the fuzz target.

#include <cstdint>
#include <span>

namespace cardlib {

class FileReader {
public:
    virtual ~FileReader() = default;

    // The file's length in bytes.
    virtual uint64_t Size() const = 0;
    // Fills all of `out` from `offset`; false when the file cannot give
    // that many bytes there.
    virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

}  // namespace cardlib
