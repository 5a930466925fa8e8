// SeamFrames: joins composed on worker threads come out in order, each the
// picture of its records, however many workers and joins there are; a join
// whose payloads cannot be read fails alone; going away with joins not taken
// stops the workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recording_file.h"
#include "common/seam_frames.h"
#include "platform/base/byte_order.h"
#include "tests/common/cell_recording.h"
#include "tests/support/temp_dir.h"

namespace {

using celltest::CellRecording;
using common::RecordingFile;
using common::SeamFrames;

// Forty cells, with a full frame every ten records.
CellRecording FortyRecords() {
    CellRecording recording;
    for (uint32_t i = 0; i < 40; ++i) {
        if (i % 10 == 0) {
            recording.Full(i * 100);
        } else {
            recording.Cell(i * 100);
        }
    }
    return recording;
}

class SeamFramesTest : public testing::Test {
protected:
    void Write(const testfiles::Bytes& bytes) {
        testfiles::WriteFile(path_, bytes);
        length_ = bytes.size();
    }

    testsupport::TempDir dir_;
    std::string path_ = (dir_ / "lesson.kvd").string();
    uint64_t length_ = 0;
};

TEST_F(SeamFramesTest, JoinsComeOutInOrderWithTheirPictures) {
    const CellRecording recording = FortyRecords();
    Write(recording.Build());
    RecordingFile source(path_, RecordingFile::SharedRead);
    ASSERT_TRUE(source.Open());
    // Every range from each full frame to each record up to the next one.
    std::vector<SeamFrames::Job> jobs;
    for (size_t end = 1; end <= 40; ++end) jobs.push_back({(end - 1) / 10 * 10, end});
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        SeamFrames frames(source, celltest::kArea, length_, jobs, workers);
        std::vector<uint8_t> jpeg;
        std::string reason;
        for (size_t i = 0; i < jobs.size(); ++i) {
            ASSERT_TRUE(frames.Take(i, jpeg, reason)) << reason;
            const celltest::Picture picture = celltest::DecodeArea(jpeg.data(), jpeg.size());
            EXPECT_LE(celltest::LargestDifference(picture, recording.Expected(jobs[i].from, jobs[i].end - 1)), 8)
                << "join " << i;
        }
    }
}

TEST_F(SeamFramesTest, AnUnreadablePayloadFailsItsJoinOnly) {
    testfiles::Bytes bytes = FortyRecords().Build();
    // Record 25's payload said to reach past the end of the file.
    platform::WriteLe32(bytes.data() + RecordingFile::kHeaderSize + 32 * 25 + 8, 1'000'000'000);
    Write(bytes);
    RecordingFile source(path_, RecordingFile::SharedRead);
    ASSERT_TRUE(source.Open());
    SeamFrames frames(source, celltest::kArea, length_, {{0, 5}, {20, 30}, {30, 35}}, 3);
    std::vector<uint8_t> jpeg;
    std::string reason;
    EXPECT_TRUE(frames.Take(0, jpeg, reason)) << reason;
    EXPECT_FALSE(frames.Take(1, jpeg, reason));
    EXPECT_EQ(reason.rfind("cannot read the payload of record 25 (1000000000 bytes at ", 0), 0u) << reason;
    EXPECT_TRUE(frames.Take(2, jpeg, reason)) << reason;
}

TEST_F(SeamFramesTest, GoingAwayWithJoinsNotTakenStopsTheWorkers) {
    Write(FortyRecords().Build());
    RecordingFile source(path_, RecordingFile::SharedRead);
    ASSERT_TRUE(source.Open());
    std::vector<SeamFrames::Job> jobs(100, SeamFrames::Job{0, 40});
    for (const size_t taken : {0, 1, 7}) {
        SeamFrames frames(source, celltest::kArea, length_, jobs, 4);
        std::vector<uint8_t> jpeg;
        std::string reason;
        for (size_t i = 0; i < taken; ++i) ASSERT_TRUE(frames.Take(i, jpeg, reason)) << reason;
    }
}

}  // namespace
