#pragma once
// The verified write of DSP memory: each block is written through the
// driver and read back, up to 3 attempts 10 ms apart while the read-back
// differs. A failed driver call ends the write at once; nothing else is
// retried.

#include "cardlib/dsp_memory_sink.h"

namespace cardlib {

class VerifiedDspWriter : public DspMemorySink {
public:
    static constexpr int kAttempts = 3;
    static constexpr uint32_t kRetryDelayMs = 10;

    explicit VerifiedDspWriter(int device) : device_(device) {}

    bool mem_write(uint32_t address, std::span<const uint8_t> data) override;

private:
    int device_;
};

}  // namespace cardlib
