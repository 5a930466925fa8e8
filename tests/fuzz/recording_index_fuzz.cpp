// Loads a recording's index from arbitrary bytes through the public reader,
// then walks it the way the player does: every record read with its payload
// into a small buffer, seeks, key-frame lookups and reads at positions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/recording_file.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::MemoryFile input(data, size);
    if (!input.ok()) return 0;
    common::RecordingFile file(input.path(), common::RecordingFile::SharedRead);
    if (!file.Open()) return 0;

    static uint8_t buffer[4096];
    common::tagINDEX record;
    record.data = buffer;
    const size_t count = file.records().size();
    for (size_t i = 0; i <= count; ++i) {
        if (file.NextFrame(record, sizeof buffer, false, false) == common::RecordingFile::kEnd) break;
    }
    // Seek walks the whole index, so only the first records are tried.
    for (size_t i = 0; i < count && i < 256; ++i) {
        const auto& listed = file.records()[i];
        // As the player seeks: onto the nearest record where no pair
        // brackets the time (a record's own time, for one).
        const uint32_t t = i % 2 == 0 ? listed.time + 1 : listed.time;
        if (!file.Seek(t)) file.SeekNearest(t);
        if (file.playCursor() >= count) std::abort();
        const auto key = file.FindKeyFrame(t);
        file.ReadAt(record, sizeof buffer, key);
        file.ReadAt(record, sizeof buffer, file.playCursor());
        file.KeyFrameRect(listed.time);
    }
    file.ReadAt(record, sizeof buffer, count);
    file.NextFrame(record, sizeof buffer, true, true);
    return 0;
}
