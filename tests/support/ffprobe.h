#pragma once
// Runs the ffprobe program on a media file and returns what it reports:
// an independent check of the files that the media stand-in reads and
// writes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ProbedStream {
    std::string codecType;  // "video", "audio"
    std::string codecName;  // "wmv1", "wmav2", ...
    uint32_t codecTag = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;     // frames or audio packets read
};

struct ProbedFile {
    bool ok = false;        // ffprobe ran and read the file
    double duration = 0;    // seconds
    std::vector<ProbedStream> streams;

    const ProbedStream* Find(const std::string& codecType) const;
};

ProbedFile ProbeWithFfprobe(const std::filesystem::path& file);

// One packet as ffprobe lists it, in file order.
struct ProbedPacket {
    int streamIndex = 0;
    std::string codecType;  // "video", "audio"
    int64_t ptsMs = 0;      // the file's milliseconds
    int64_t durationMs = 0;  // 0 where the file gives none
    bool key = false;
    uint32_t size = 0;
};

// Every packet of the file (`ffprobe -show_packets`); empty when ffprobe
// cannot read it.
std::vector<ProbedPacket> ProbePackets(const std::filesystem::path& file);

}  // namespace testsupport
