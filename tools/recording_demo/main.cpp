// recording_demo PATH: writes a short screen recording of synthetic records
// to PATH, reads it back with the player's calls and prints a summary.
// The payloads are placeholder bytes, not pictures. Exit code 0 when every
// record came back as written.
#include <cstdio>
#include <string>
#include <vector>

#include "common/recording_file.h"

namespace {

using common::RecordingFile;
using common::Rect;
using common::tagINDEX;

// One record for Write to append: its time in milliseconds, its payload size in bytes and its
// rectangle. The third sample has size 0, so its payload vector is empty.
struct Sample {
    uint32_t time;
    uint32_t size;
    Rect rect;
};

// A first full frame, then changed rectangles, one without a payload.
constexpr Sample kSamples[] = {
    {0, 4000, {0, 0, 1024, 768}},   {200, 600, {10, 20, 110, 60}}, {200, 0, {0, 0, 0, 0}},
    {480, 1500, {300, 40, 500, 240}}, {900, 800, {10, 20, 110, 60}}, {1500, 4200, {0, 0, 1024, 768}},
};

// Byte i of record r is computed rather than stored, so ReadBack can check every byte against what
// Write produced. It wraps modulo 256: record 1, byte 220 gives (37 + 220) % 256 = 1.
uint8_t PayloadByte(size_t record, size_t i) { return static_cast<uint8_t>(record * 37 + i); }

// Appends the samples in order. A failed Close counts as a failure, just like a failed Append.
bool Write(const std::string& path) {
    RecordingFile file(path, RecordingFile::Create);
    if (!file.Open()) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return false;
    }
    for (size_t r = 0; r < std::size(kSamples); ++r) {
        // record.data points into this vector, which is destroyed at the end of each iteration
        // after Append has returned.
        std::vector<uint8_t> payload(kSamples[r].size);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = PayloadByte(r, i);
        tagINDEX record;
        record.type = common::index_record::kTypeRectangle;
        record.time = kSamples[r].time;
        record.size = kSamples[r].size;
        record.rect = kSamples[r].rect;
        record.data = payload.data();
        if (!file.Append(record)) {
            std::fprintf(stderr, "cannot append record %zu\n", r);
            return false;
        }
    }
    if (!file.Close()) {
        std::fprintf(stderr, "cannot finalise %s\n", path.c_str());
        return false;
    }
    return true;
}

bool ReadBack(const std::string& path) {
    RecordingFile file(path, RecordingFile::SharedRead);
    if (!file.Open()) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    std::printf("%s: header word %u, %zu records, %zu key frame(s), duration %u ms\n", path.c_str(),
                file.headerWord(), file.records().size(), file.keyFrames().size(), file.duration());
    std::printf("  %6s %6s %8s %10s  %-22s %s\n", "record", "time", "size", "offset", "rect", "flags");

    // NextFrame is given 65536 bytes of room. The largest sample payload is 4200 bytes.
    std::vector<uint8_t> buffer(1 << 16);
    tagINDEX record;
    record.data = buffer.data();
    // A record count other than six fails the check even if every payload that was read matches.
    bool intact = file.records().size() == std::size(kSamples);
    for (size_t r = 0;; ++r) {
        const int result = file.NextFrame(record, buffer.size(), false, false);
        if (result == RecordingFile::kEnd) break;
        const Rect& rc = record.rect;
        char rect[64];
        std::snprintf(rect, sizeof rect, "(%d,%d)-(%d,%d)", rc.left, rc.top, rc.right, rc.bottom);
        std::printf("  %6zu %6u %8u %10u  %-22s %d\n", r, record.time, record.size, record.offset, rect, record.flags);
        // A record past the samples, or one whose time or size differs, marks the file as
        // differing. Its byte check is skipped, since kSamples[r] would be out of range or the
        // lengths would not match.
        if (r >= std::size(kSamples) || record.time != kSamples[r].time || record.size != kSamples[r].size) {
            intact = false;
            continue;
        }
        // Compares each payload byte with the generated one. A record of size 0 compares nothing.
        for (uint32_t i = 0; i < record.size; ++i) {
            if (buffer[i] != PayloadByte(r, i)) intact = false;
        }
    }
    std::printf("payloads %s\n", intact ? "read back intact" : "DIFFER from what was written");
    return intact;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH.kvd\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    // Because of the short circuit, ReadBack runs only when Write succeeded. Either failure gives
    // exit status 1.
    if (!Write(path) || !ReadBack(path)) return 1;
    return 0;
}
