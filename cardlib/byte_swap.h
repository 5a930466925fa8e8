#pragma once
// Reverses a field read from a COFF file whose byte order is not the
// target's (a swapped file), in place.

#include <byteswap.h>

#include <cstdint>

namespace cardlib {

inline void swap16(uint16_t& field) { field = bswap_16(field); }
inline void swap32(uint32_t& field) { field = bswap_32(field); }

}  // namespace cardlib
