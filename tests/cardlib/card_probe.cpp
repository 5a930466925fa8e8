// card_probe FIRMWARE FRAME: drives card 0 through libwendrick.so as the
// recorder's card source does (open, load FIRMWARE, set up, poll for a
// source, read twice), writes the second frame's pixels to FRAME and
// prints "frame WIDTH HEIGHT NUMBER BYTES". Exits 1 at the first failure.
#include "cardlib/wendrick.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

uint32_t Word(const std::vector<uint8_t>& frame, size_t at) {
    return frame[at] | (frame[at + 1] << 8) | (frame[at + 2] << 16) | (static_cast<uint32_t>(frame[at + 3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int device = -1;
    if (const int error = dsp_open(0, &device); error != 0) {
        std::printf("dsp_open %d\n", error);
        return 1;
    }
    if (const int error = dsp_load(device, argv[1]); error != 0) {
        std::printf("dsp_load %d\n", error);
        return 1;
    }
    uint32_t block[3] = {1, 25, 0};
    if (const int error = dsp_setup(device, 5000, block); error != 0) {
        std::printf("dsp_setup %d\n", error);
        return 1;
    }
    uint32_t status = 0;
    for (int poll = 0; poll < 10 && status != 0xA0A0A0A0; ++poll) dsp_chksource(device, &status);
    std::vector<uint8_t> frame(0x600000);
    dsp_read(device, frame.data(), static_cast<uint32_t>(frame.size()));
    const uint32_t bytes = dsp_read(device, frame.data(), static_cast<uint32_t>(frame.size()));
    if (bytes < 12) {
        std::printf("dsp_read %u\n", bytes);
        return 1;
    }
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(frame.data() + 12), bytes - 12);
    std::printf("frame %u %u %u %u\n", Word(frame, 0), Word(frame, 4), Word(frame, 8), bytes);
    dsp_close(device);
    return 0;
}
