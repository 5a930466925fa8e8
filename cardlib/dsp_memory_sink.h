#pragma once
// Where the firmware loader puts what it loads: the card's DSP memory
// through the verified write (VerifiedDspWriter), or a recording sink in
// tests.

#include <cstdint>
#include <span>

namespace cardlib {

class DspMemorySink {
public:
    virtual ~DspMemorySink() = default;

    // Writes `data` to DSP address `address` (address + size <= 2^32);
    // true when it is in place.
    virtual bool mem_write(uint32_t address, std::span<const uint8_t> data) = 0;
};

}  // namespace cardlib
