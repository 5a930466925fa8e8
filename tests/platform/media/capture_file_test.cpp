// Files written by capture graphs, checked with ffprobe.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/capture_graph.h"
#include "platform/media/media_device.h"
#include "tests/platform/media/media_test_streams.h"
#include "tests/support/ffprobe.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::GraphProgress;
using platform::MediaKind;

// A camera that delivers MJPEG (as many USB cameras do) is decoded, scaled
// to the profile's size and encoded; its own time stamps space the frames.
TEST(CaptureFile, MjpegCameraIsDecodedAndScaled) {
    testsupport::TempDir folder;
    const std::string source = (folder / "camera.mkv").string();
    // Writes one second of 160x120 test pattern at 30 fps as MJPEG in Matroska, which the device
    // below reads.
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=30 -t 1 -c:v mjpeg " +
                                source;
    // A nonzero result from the shell, for instance with ffmpeg missing from PATH, fails the test
    // here.
    ASSERT_EQ(std::system(command.c_str()), 0);

    platform::CaptureGraph graph;
    // The device points at the clip through the matroska format, so the graph receives MJPEG
    // frames.
    graph.AddSourceFilter(platform::MediaDevice{MediaKind::Video, "MJPEG camera", "matroska", source, {}},
                          "Video Capture");
    auto writer = std::make_shared<platform::AsfWriter>();
    writer->SetFileName((folder / "Camera0.wmv").string());
    // Asks for 320x240 WMV2, twice the clip's size, so the frames must be scaled.
    ASSERT_EQ(writer->ConfigureFilterUsingProfile(
                  mediatest::Profile({mediatest::VideoStream(1, platform::MakeFourCC('W', 'M', 'V', '2'), 320, 240)})),
              platform::kMediaOk);
    graph.AddWriter(writer, "asf writer");
    ASSERT_EQ(graph.Connect(MediaKind::Video), platform::kMediaOk);
    ASSERT_EQ(graph.Run(), platform::kMediaOk);
    // The one-second clip runs out, and the wait is bounded at 20,000 ms.
    ASSERT_TRUE(graph.WaitForProgress([](const GraphProgress& p) { return p.videoEnded; }, 20000));
    graph.Stop();

    const testsupport::ProbedFile probed = testsupport::ProbeWithFfprobe(folder / "Camera0.wmv");
    ASSERT_TRUE(probed.ok);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codecName, "wmv2");
    EXPECT_EQ(probed.streams[0].width, 320);
    EXPECT_EQ(probed.streams[0].height, 240);
    // Expects 30 frames give or take 2 for the clip's ends, and the duration allows 0.2 s either
    // way.
    EXPECT_NEAR(static_cast<double>(probed.streams[0].frames), 30.0, 2.0);
    EXPECT_NEAR(probed.duration, 1.0, 0.2);
}

}  // namespace
