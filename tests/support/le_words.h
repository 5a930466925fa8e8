#pragma once
// 32-bit words as the little-endian bytes a file or a device holds them in.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/base/byte_order.h"

namespace testsupport {

inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(4 * words.size());
    size_t at = 0;
    for (const uint32_t word : words) {
        platform::WriteLe32(bytes.data() + at, word);
        at += 4;
    }
    return bytes;
}

}  // namespace testsupport
