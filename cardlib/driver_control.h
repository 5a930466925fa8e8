#pragma once
// One control to the card's driver (platform/card) that insists on a whole
// reply.

#include <cstdint>
#include <span>

namespace cardlib {

// Sends `code` to `device`: 0, the control's errno, or EIO when the driver
// reports other than all of `output` filled (a short reply's bytes are
// never used).
int SendControl(int device, uint32_t code, std::span<const uint8_t> input = {}, std::span<uint8_t> output = {});

}  // namespace cardlib
