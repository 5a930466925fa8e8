#pragma once
// The PCM format of a wave output: signed 16-bit or unsigned 8-bit samples,
// channels interleaved.

#include <cstdint>

namespace platform {

struct PcmFormat {
    uint32_t samplesPerSecond = 44100;
    uint16_t channels = 2;
    uint16_t bitsPerSample = 16;  // 8 or 16

    // Bytes of one sample of every channel (a frame): 4 for 16-bit stereo.
    uint32_t BlockAlign() const { return static_cast<uint32_t>(channels) * (bitsPerSample / 8u); }
    uint32_t BytesPerSecond() const { return samplesPerSecond * BlockAlign(); }
};

}  // namespace platform
