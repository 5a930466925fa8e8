#pragma once
// One open card: the device half of the card stand-in, made by a
// CardBackend. Programs reach devices through the handles of
// card_handles.h; only back ends and their tests use this interface.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::card {

// What one control did.
struct ControlResult {
    int error = 0;  // 0, or the errno of the failed control
    // Output bytes the driver reports as filled. A misbehaving driver may
    // report fewer than asked for, or more than the buffer holds: callers
    // check it before they read the output.
    size_t delivered = 0;
};

class CardDevice {
public:
    // Closes the device.
    virtual ~CardDevice() = default;

    // Sends control `code` with `input`; the driver fills `output`.
    // Thread-safe: any thread may call, also for the same device.
    virtual ControlResult Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
};

}  // namespace platform::card
