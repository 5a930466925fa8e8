#pragma once
// The codec private bytes of a WMV2 video stream (the bytes after the bitmap
// header of its format), which a decoder needs before the first picture. Bit
// fields, most significant bit of the first byte first:
//
//   | bits | field                                              |
//   |------|----------------------------------------------------|
//   | 5    | frame rate (frames a second, integer)              |
//   | 11   | bit rate in units of 1,024 bit/s                   |
//   | 9    | coding tools: mspel, loop filter, abt, j-type,     |
//   |      | top-left MV, per-MB RL (one bit each), slice code  |
//   |      | (3 bits)                                           |
//
// The first two fields describe the stream and change no picture; the coding
// tools decide how every picture is read.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct Wmv2PrivateBytes {
    uint32_t frameRate = 0;
    uint32_t bitRateKbit = 0;
    uint32_t codingTools = 0;  // the 9 bits, mspel the highest

    bool LoopFilter() const { return (codingTools & 0x80u) != 0; }
};

// The fields of `bytes`; nothing when they are shorter than the 25 bits.
std::optional<Wmv2PrivateBytes> ParseWmv2PrivateBytes(const std::vector<uint8_t>& bytes);

}  // namespace platform
