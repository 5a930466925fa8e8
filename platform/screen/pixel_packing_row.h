#pragma once
// Row packers behind PackBgrxToBgr (internal to the screen stand-in). The
// CPU-specific one lives in its own file, picked by CMake for the target
// processor.

#include <cstdint>

namespace platform {

// Packs `width` 32-bit pixels at `in` into width * 3 bytes at `out`.
using PackRowFunction = void (*)(const uint8_t* in, int32_t width, uint8_t* out);

void PackRowPortable(const uint8_t* in, int32_t width, uint8_t* out);

// The fastest packer this processor runs; PackRowPortable when there is no
// faster one. Decided once per process.
PackRowFunction FastestPackRow();

}  // namespace platform
