// The real dramsel recording the simulated KyLines card (KVD_CARD=simulated)
// through libwendrick.so, with the builder's firmware beside it: the card's
// 1280 x 1024 frames are larger than the synthetic 1024 x 768 screen. The
// recording, replayed as the player pastes it, shows the card's picture.

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "platform/card/card_test_picture.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/card_fixture.h"
#include "tests/support/file_growth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using recorder_test::Contains;
using recorder_test::RecorderFolder;
using recorder_test::TraySession;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

using Pixels = std::vector<uint8_t>;

Pixels Picture(uint32_t number) {
    Pixels pixels(kWidth * kHeight * 3);
    platform::card::CardTestPicture::Paint(number, kWidth, kHeight, pixels);
    return pixels;
}

double MeanDifference(const Pixels& a, const Pixels& b) {
    uint64_t sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += static_cast<uint64_t>(std::abs(a[i] - b[i]));
    return static_cast<double>(sum) / static_cast<double>(a.size());
}

// The pixels of the canvas, rows packed.
Pixels Packed(const common::FrameCanvas& canvas) {
    Pixels pixels;
    for (int y = 0; y < canvas.Height(); ++y) {
        const uint8_t* row = canvas.FullFrame() + static_cast<size_t>(y) * canvas.Stride();
        pixels.insert(pixels.end(), row, row + canvas.Width() * 3);
    }
    return pixels;
}

TEST(CardRecordingTest, RecordsTheSimulatedKyLinesCard) {
    RecorderFolder folder({"DkFromVGA=-1"});
    std::ofstream(folder.Path() / "Capture.ini") << "[config]\nvgaCapDev=2\n";
    testsupport::WriteCardFirmware(folder.Path() / "Wyncoral-yuv.out");
    TraySession session(folder, {"sync", "stop"},
                        {{"KVD_CARD", "simulated"}, {"KVD_CARD_SIZE", std::to_string(kWidth) + "x" +
                                                                         std::to_string(kHeight)}});
    ASSERT_TRUE(session.ReadUntil("ready")) << "the recorder did not start";
    // The stop comes after the first whole frame and one more record have
    // landed, however slow the machine: the card's picture moves on every
    // frame, so every grab after the first adds a record.
    ASSERT_TRUE(testsupport::WaitForGrowth(folder.Path(), "Screen.kvd", common::RecordingFile::kDataStart));
    ASSERT_TRUE(testsupport::WaitForGrowth(folder.Path(), "Screen.kvd",
                                           std::filesystem::file_size(folder.Recording())));
    session.WriteLine("go");
    bool succeeded = false;
    const auto lines = session.Finish(&succeeded);
    std::string output;
    for (const std::string& line : lines) output += line + "\n";
    ASSERT_TRUE(succeeded) << output;
    ASSERT_TRUE(Contains(lines, "exit 0")) << output;

    common::RecordingFile file(folder.Recording().string(), common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    const std::vector<common::tagINDEX> records = file.records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(file.headerWord(), 4 + 32 * records.size());
    const common::Rect whole{0, 0, kWidth, kHeight};
    EXPECT_EQ(records.front().rect, whole);

    // Replayed as the player does it: each record decoded and pasted into
    // the recording's picture.
    common::FrameCanvas canvas;
    canvas.Resize(whole);
    common::IJL_JpegLib jpeg(100, 24);
    Pixels payload(4 << 20);
    for (size_t i = 0; i < records.size(); ++i) {
        common::tagINDEX record;
        record.data = payload.data();
        ASSERT_EQ(file.ReadAt(record, payload.size(), i), common::RecordingFile::kFrame) << i;
        ASSERT_TRUE(whole.Holds(record.rect)) << i;
        ASSERT_EQ(jpeg.Decode(record.rect, canvas.Scratch(), canvas.ScratchSize(), payload.data(), record.size), 0);
        canvas.Paste(record.rect, false);
        // The first record: the card's whole frame 3 (0 and 1 were read to
        // open the card, 2 and 3 by the first grab).
        if (i == 0) {
            EXPECT_LT(MeanDifference(Packed(canvas), Picture(3)), 1.0);
        }
    }

    // The whole replay shows one frame of the card (its moving block and
    // number tell which), within what JPEG changes. The few grabs before the
    // stop read far fewer than 64 frames.
    const Pixels replayed = Packed(canvas);
    double best = std::numeric_limits<double>::max();
    uint32_t bestNumber = 0;
    for (uint32_t number = 3; number < 64; ++number) {
        const double difference = MeanDifference(replayed, Picture(number));
        if (difference < best) {
            best = difference;
            bestNumber = number;
        }
    }
    EXPECT_GT(bestNumber, 3u) << "the picture moved on";
    EXPECT_LT(best, 1.0) << "frame " << bestNumber;
}

}  // namespace
