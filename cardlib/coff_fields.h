#pragma once
// Reads the multi-byte header fields of one COFF file in that file's byte
// order: little-endian, or big-endian in a swapped file.

#include "platform/base/byte_order.h"

#include <cstdint>

namespace cardlib {

class CoffFields {
public:
    explicit CoffFields(bool swapped) : swapped_(swapped) {}

    bool swapped() const { return swapped_; }
    uint16_t U16(const uint8_t* p) const { return swapped_ ? platform::ReadBe16(p) : platform::ReadLe16(p); }
    uint32_t U32(const uint8_t* p) const { return swapped_ ? platform::ReadBe32(p) : platform::ReadLe32(p); }

private:
    bool swapped_;
};

}  // namespace cardlib
