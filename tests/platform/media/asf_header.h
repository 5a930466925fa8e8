#pragma once
// The parts of an ASF file's header that tests compare against, read here
// byte by byte from the file (not through FFmpeg): the file properties and
// each stream's number and format block; and the preroll patched.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/media/wm_profile.h"

namespace mediatest {

struct AsfStreamHeader {
    uint16_t number = 0;
    bool audio = false;
    bool video = false;
    platform::WaveFormat wave;        // audio
    platform::BitmapInfoHeader bitmap;  // video
    std::vector<uint8_t> videoExtra;  // the codec's bytes after the bitmap header
    uint64_t bitmapOffset = 0;        // where the bitmap header lies in the file
};

struct AsfHeader {
    bool ok = false;
    uint64_t headerSize = 0;    // the header object's bytes; the data object follows
    uint64_t playDuration = 0;  // 100 ns
    uint64_t preroll = 0;       // ms
    uint64_t prerollOffset = 0;  // where the preroll field lies in the file
    uint64_t dataPackets = 0;
    uint32_t packetSize = 0;
    std::vector<AsfStreamHeader> streams;

    // Play duration less preroll, 100 ns (what a reader reports).
    uint64_t Duration() const;
    const AsfStreamHeader* Find(bool video) const;
};

AsfHeader ReadAsfHeader(const std::filesystem::path& file);

// Changes the File Properties' preroll of the file in place (a test
// assertion fails when the file has none).
void PatchPreroll(const std::filesystem::path& file, uint64_t prerollMs);

}  // namespace mediatest
