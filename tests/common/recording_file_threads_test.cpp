// The player moves the play cursor from its control thread (Seek, stop)
// while the playback thread reads records through it (NextFrame, ReadAt,
// FindKeyFrame). Run under ThreadSanitizer, this shows the hand-over is safe.
#include <gtest/gtest.h>

#include <thread>

#include "common/recording_file.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace testfiles;

TEST(RecordingFileThreads, SeekAndStopRaceNextFrameSafely) {
    testsupport::TempDir dir;
    const std::string path = (dir / "Screen.kvd").string();
    RecordingBytes bytes = RecordingBytes::Current();
    constexpr uint32_t kRecords = 500;
    for (uint32_t i = 0; i < kRecords; ++i) bytes.Add(Record(10 * i, 8, i % 10 ? kPartArea : kFullArea), Payload(8, 0));
    WriteFile(path, bytes.Build());
    RecordingFile file(path, RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());

    std::thread playback([&file] {
        uint8_t buffer[8];
        tagINDEX record;
        record.data = buffer;
        for (int i = 0; i < 20'000; ++i) {
            const int result = file.NextFrame(record, sizeof buffer, false, false);
            if (result == RecordingFile::kEnd) file.NextFrame(record, sizeof buffer, false, true);
            if (i % 100 == 0) file.ReadAt(record, sizeof buffer, file.FindKeyFrame(record.time));
        }
    });
    for (uint32_t i = 0; i < 5'000; ++i) {
        file.Seek((i * 37) % (10 * kRecords) + 5);
        if (i % 50 == 0) file.SetPlayCursor(0);
        if (file.seeked()) file.SetPlayTime(file.playTime());
    }
    playback.join();
    EXPECT_LE(file.playCursor(), file.records().size());
}

}  // namespace
