#pragma once
// Reads the multi-byte fields of one COFF file's headers, symbols and
// relocation entries: written in the target's order (little-endian), or
// reversed in a swapped file.

#include "cardlib/byte_swap.h"
#include "platform/base/byte_order.h"

#include <cstdint>

namespace cardlib {

class CoffFields {
public:
    explicit CoffFields(bool swapped) : swapped_(swapped) {}

    bool swapped() const { return swapped_; }

    uint16_t U16(const uint8_t* p) const {
        uint16_t field = platform::ReadLe16(p);
        if (swapped_) swap16(field);
        return field;
    }

    uint32_t U32(const uint8_t* p) const {
        uint32_t field = platform::ReadLe32(p);
        if (swapped_) swap32(field);
        return field;
    }

private:
    bool swapped_;
};

}  // namespace cardlib
