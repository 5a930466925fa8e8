/*
 * Writes a block to DSP memory through the driver and reads it back to confirm it. While the copy
 * differs, it sleeps briefly and retries.
 */
#include "cardlib/verified_dsp_writer.h"

#include "cardlib/driver_control.h"
#include "platform/base/byte_order.h"
#include "platform/base/tick.h"
#include "platform/card/card_controls.h"

#include <algorithm>
#include <vector>

namespace cardlib {

namespace card = platform::card;

bool VerifiedDspWriter::mem_write(uint32_t address, std::span<const uint8_t> data) {
    const auto length = static_cast<uint32_t>(data.size());
    // {address, length, then the bytes}
    std::vector<uint8_t> write(8 + data.size());
    platform::WriteLe32(write.data(), address);
    platform::WriteLe32(write.data() + 4, length);
    std::copy(data.begin(), data.end(), write.begin() + 8);
    // {address, length, 0}; the reply carries the data from byte 8.
    uint8_t read[12] = {};
    platform::WriteLe32(read, address);
    platform::WriteLe32(read + 4, length);
    // The reply holds an 8-byte header before the data, so this buffer is 8 bytes longer than the
    // block.
    std::vector<uint8_t> readBack(data.size() + 8);

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (SendControl(device_, card::control::kWriteMemory, write) != 0) return false;
        // The buffer is cleared on each attempt, so a reply that fills less of it cannot match on
        // bytes left from an earlier attempt.
        std::fill(readBack.begin(), readBack.end(), 0);
        if (SendControl(device_, card::control::kReadMemory, read, readBack) != 0) return false;
        if (std::equal(data.begin(), data.end(), readBack.begin() + 8)) return true;
        platform::SleepMs(kRetryDelayMs);
    }
    // Every attempt read back different bytes.
    return false;
}

}  // namespace cardlib
