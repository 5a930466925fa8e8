// End to end: dramsel records a private Xvfb screen on which another client
// draws at two moments and then once more; kvdcut removes the span of the
// recording, taken from its own times, that holds the two drawings; the play
// engine plays the cut to its end in a window. Before the join the picture
// shows neither drawing, after it both (the join's full frame is composed
// from the removed records too), and the cut is shorter by what was removed.
#include "common/recording_file.h"
#include "tests/pellorin/player_fixture.h"
#include "tests/platform/screen/x_painter.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace ui = platform::ui;
using common::Rect;
using common::tagINDEX;
using recorder_test::RecorderFolder;
using recorder_test::TraySession;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The drawings, in the screen's coordinates.
constexpr testsupport::PaintRect kRed{100, 100, 300, 200};
constexpr testsupport::PaintRect kGreen{400, 300, 460, 360};
constexpr testsupport::PaintRect kBlue{40, 400, 120, 440};

// The records the recorder has appended so far (it holds the file locked,
// so the index is read as plain bytes, up to the first unwritten slot).
std::vector<tagINDEX> RecordsSoFar(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<tagINDEX> records;
    uint8_t bytes[common::index_record::kSize];
    in.seekg(common::RecordingFile::kHeaderSize);
    while (in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        tagINDEX record;
        common::index_record::Decode(bytes, record);
        if (record.size == common::index_record::kUnwritten) break;
        records.push_back(record);
    }
    return records;
}

// Waits until the recorder has appended `count` records: the grab after a
// drawing has taken it in.
void WaitForRecords(const std::filesystem::path& path, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RecordsSoFar(path).size() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the recorder did not append record " << count;
        std::this_thread::yield();
    }
}

bool Holds(const Rect& rect, const testsupport::PaintRect& drawing) {
    return rect.left <= drawing.left && rect.top <= drawing.top && rect.right >= drawing.right &&
           rect.bottom >= drawing.bottom;
}

class KvdcutX11Test : public pellorintest::PlayerTest {
protected:
    // The window shows the recording at half size (640 x 480 in 320 x 240).
    ::testing::AssertionResult Shows(const testsupport::PaintRect& drawing, ui::Color colour) {
        const ui::Bitmap shown = ui::testing::ReadWindowPixels(window_);
        const ui::Color got = shown.PixelAt((drawing.left + drawing.right) / 4, (drawing.top + drawing.bottom) / 4);
        const auto near = [](int a, int b) { return std::abs(a - b) <= 32; };
        if (near(got.r, colour.r) && near(got.g, colour.g) && near(got.b, colour.b)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "rgb(" << int{got.r} << "," << int{got.g} << "," << int{got.b} << ")";
    }
};

TEST_F(KvdcutX11Test, TheCutPlaysWithoutTheSpanAndShowsItsDrawingsAfterTheJoin) {
    // ---- record: a full frame, red, green, blue, and the last full frame.
    std::vector<tagINDEX> source;
    RecorderFolder folder({"framecount=25"});
    // The stepped clock drives the playback only; the X server's start
    // waits in real time.
    time_.FreeRun(true);
    {
        testsupport::PrivateXServer server(kWidth, kHeight);
        TraySession session(folder, {"sync", "stop"}, {{"DISPLAY", server.DisplayName()}, {"KVD_UI", std::nullopt}});
        std::optional<std::string> line;
        while ((line = session.ReadLine()) && *line != "ready") {
        }
        ASSERT_TRUE(line) << "the recorder did not start";
        WaitForRecords(folder.Recording(), 1);
        testsupport::XPainter painter(server.DisplayName());
        size_t records = 1;
        for (const auto& [rect, b, g, r] : {std::tuple{kRed, 0, 0, 255}, std::tuple{kGreen, 0, 200, 0},
                                            std::tuple{kBlue, 255, 0, 0}}) {
            painter.Fill(rect, b, g, r);
            WaitForRecords(folder.Recording(), ++records);
        }
        painter.Disconnect();
        session.WriteLine("go");
        bool succeeded = false;
        session.Finish(&succeeded);
        ASSERT_TRUE(succeeded);
        common::RecordingFile recording(folder.Recording().string(), common::RecordingFile::SharedRead);
        ASSERT_TRUE(recording.Open());
        source = recording.records();
    }
    ASSERT_EQ(source.size(), 5u);
    ASSERT_TRUE(Holds(source[1].rect, kRed));
    ASSERT_TRUE(Holds(source[2].rect, kGreen));
    ASSERT_TRUE(Holds(source[3].rect, kBlue));
    ASSERT_EQ(source[4].rect, (Rect{0, 0, kWidth, kHeight}));
    const uint32_t red = source[1].time;
    const uint32_t green = source[2].time;
    ASSERT_GE(red, 20u);

    // ---- cut the span from the red drawing's record to the green one's.
    const std::string cut = (dir_ / "cut.kvd").string();
    const auto result = testsupport::RunProgram(testsupport::BinFolder() / "kvdcut",
                                                 {folder.Recording().string(), cut,
                                                  std::to_string(red) + "-" + std::to_string(green)});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The blue record, which directly follows the removed ones, starts the
    // join where the span began: its kept predecessor was that far from the
    // first removed record. The last full frame follows it by the distance
    // it had to the blue record, which marking moved to the span's end + 1.
    const uint32_t join = red;
    const uint32_t duration = join + (source[4].time - (green + 1));

    // ---- play it to its end.
    time_.FreeRun(false);
    ASSERT_TRUE(engine_->Open(cut));
    EXPECT_EQ(engine_->Duration(), duration);
    StartRun();
    PlayTo(join / 10 * 10 - 10);
    EXPECT_TRUE(Shows(kRed, ui::kBlack)) << "red before the join";
    EXPECT_TRUE(Shows(kGreen, ui::kBlack)) << "green before the join";
    EXPECT_TRUE(Shows(kBlue, ui::kBlack)) << "blue before the join";
    PlayTo(join / 10 * 10 + 20);
    EXPECT_TRUE(Shows(kRed, ui::Rgb(255, 0, 0))) << "red after the join";
    EXPECT_TRUE(Shows(kGreen, ui::Rgb(0, 200, 0))) << "green after the join";
    EXPECT_TRUE(Shows(kBlue, ui::Rgb(0, 0, 255))) << "blue after the join";
    // The last record falls due at the duration; the pass after it ends the
    // run.
    PlayTo((duration + 9) / 10 * 10);
    FinishRun();
    EXPECT_FALSE(engine_->playing());
}

}  // namespace
