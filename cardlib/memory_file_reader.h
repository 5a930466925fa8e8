/*
 * Serves file reads straight from a borrowed byte span, without copying the bytes.
 */
#pragma once
// A FileReader over bytes the caller keeps alive.

#include "cardlib/file_reader.h"

#include <algorithm>

namespace cardlib {

class MemoryFileReader : public FileReader {
public:
    explicit MemoryFileReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t Size() const override { return bytes_.size(); }

    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
        // Two comparisons stop offset plus size from overflowing. With a 10-byte span, offset 10
        // with an empty read passes, but offset 8 with 3 bytes is refused.
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
        std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace cardlib
