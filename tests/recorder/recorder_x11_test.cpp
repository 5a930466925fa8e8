// End to end on a display: dramsel records a private Xvfb screen on which
// another client draws, and the recording, replayed frame by frame onto a
// canvas as the player does, shows what was drawn, from a changed rectangle
// before the full frame that the stop takes.

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "common/recording_file.h"
#include "tests/platform/screen/x_painter.h"
#include "tests/recorder/tray_session.h"
#include "tests/support/file_growth.h"
#include "tests/support/private_x_server.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

using recorder_test::Contains;
using recorder_test::RecorderFolder;
using recorder_test::TraySession;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::array<int, 3> CanvasPixel(const common::FrameCanvas& canvas, int x, int y) {
    const uint8_t* p = canvas.FullFrame() + static_cast<size_t>(y) * canvas.Stride() + static_cast<size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

void ExpectNear(const std::array<int, 3>& actual, const std::array<int, 3>& expected, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 24) << what << " channel " << i;
}

TEST(RecorderX11Test, RecordingShowsWhatWasDrawn) {
    testsupport::PrivateXServer server(kWidth, kHeight);
    RecorderFolder folder;
    TraySession session(folder, {"sync", "stop"}, {{"DISPLAY", server.DisplayName()}, {"KVD_UI", std::nullopt}});
    ASSERT_TRUE(session.ReadUntil("ready")) << "the recorder did not start";
    // The drawing comes after the first full frame has landed, and the stop
    // after the drawing's own frame: the screen is otherwise still, so the
    // next growth of the file is that frame.
    ASSERT_TRUE(testsupport::WaitForGrowth(folder.Path(), "Screen.kvd", common::RecordingFile::kDataStart));
    const uintmax_t beforeDrawing = std::filesystem::file_size(folder.Recording());
    {
        testsupport::XPainter painter(server.DisplayName());
        painter.Fill({100, 100, 300, 200}, 0, 0, 255);  // red
        painter.Fill({400, 300, 460, 360}, 0, 200, 0);  // green
        painter.Disconnect();
    }
    ASSERT_TRUE(testsupport::WaitForGrowth(folder.Path(), "Screen.kvd", beforeDrawing));
    session.WriteLine("go");
    bool succeeded = false;
    const auto lines = session.Finish(&succeeded);
    ASSERT_TRUE(succeeded);
    ASSERT_TRUE(Contains(lines, "exit 0"));

    common::RecordingFile file(folder.Recording().string(), common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    const common::Rect full{0, 0, kWidth, kHeight};
    ASSERT_GE(file.records().size(), 3u);
    EXPECT_EQ(file.records().front().rect, full);
    EXPECT_EQ(file.records().back().rect, full);  // the stop's last grab

    // Replay every record, as the player pastes them, onto one canvas.
    common::FrameCanvas canvas;
    canvas.Resize({0, 0, kWidth, kHeight});
    common::IJL_JpegLib jpeg(100, 24);
    std::vector<uint8_t> payload(common::IJL_JpegLib::MaxEncodedSize(kWidth, kHeight));
    common::tagINDEX record;
    record.data = payload.data();
    size_t frames = 0;
    bool changedRectangle = false;
    for (bool rewind = true;; rewind = false) {
        const int result = file.NextFrame(record, payload.size(), false, rewind);
        if (result == common::RecordingFile::kEnd) break;
        if (result != common::RecordingFile::kFrame) continue;
        ASSERT_EQ(jpeg.Decode(record.rect, canvas.Scratch(), canvas.ScratchSize(), payload.data(), record.size), 0);
        canvas.Paste(record.rect, false);
        changedRectangle = changedRectangle || record.rect != full;
        // Up to the last frame, the drawing came in changed rectangles.
        if (++frames == file.records().size() - 1) {
            EXPECT_TRUE(changedRectangle);
            ExpectNear(CanvasPixel(canvas, 200, 150), {0, 0, 255}, "red before the last frame");
        }
    }
    EXPECT_EQ(frames, file.records().size());
    ExpectNear(CanvasPixel(canvas, 200, 150), {0, 0, 255}, "red");
    ExpectNear(CanvasPixel(canvas, 430, 330), {0, 200, 0}, "green");
    ExpectNear(CanvasPixel(canvas, 20, 20), {0, 0, 0}, "background");
}

}  // namespace
