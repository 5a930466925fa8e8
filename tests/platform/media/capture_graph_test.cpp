// Capture graphs on lavfi test devices: connecting, and control from
// several threads. Waits are on the graph's own progress (real events from
// its capture threads), never on a fixed time.

#include "platform/media/capture_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>

#include "platform/media/device_lists.h"
#include "platform/media/media_device.h"
#include "tests/platform/media/media_test_streams.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::CaptureGraph;
using platform::GraphProgress;
using platform::GraphState;
using platform::MediaKind;

// Bounds each wait so a stalled device fails the test instead of hanging it.
constexpr uint32_t kPatienceMs = 20000;  // bound on waits for the devices

platform::MediaDevice TestCamera() {
    // Takes the first device that the spec yields.
    return platform::ParseTestDevices("testsrc=160x120", MediaKind::Video).at(0);
}
platform::MediaDevice TestMicrophone() { return platform::ParseTestDevices("sine", MediaKind::Audio).at(0); }

// The configure result is ignored, so a profile the writer refuses still gives a writer. Its
// refusal then shows at Connect, as in EncoderRefusesSize.
std::shared_ptr<platform::AsfWriter> Writer(const std::string& path, const platform::WmProfile& profile) {
    auto writer = std::make_shared<platform::AsfWriter>();
    writer->SetFileName(path);
    writer->ConfigureFilterUsingProfile(profile);
    return writer;
}

// Puts audio in stream 1 and video in stream 2 at 160x120 in WMV1, the test camera's size.
platform::WmProfile CameraAndMicrophone() {
    return mediatest::Profile({mediatest::AudioStream(1, 32000, 2),
                               mediatest::VideoStream(2, platform::MakeFourCC('W', 'M', 'V', '1'), 160, 120)});
}

// Returns true only if 16 bytes could be read and they equal the header GUID. A missing or shorter
// file gives false.
bool IsAsfFile(const std::filesystem::path& path) {
    static const unsigned char kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    std::ifstream file(path, std::ios::binary);
    unsigned char head[16] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    return file && std::equal(std::begin(head), std::end(head), kHeaderGuid);
}

class GraphTest : public ::testing::Test {
protected:
    // A graph with the test camera and microphone connected to a writer.
    std::unique_ptr<CaptureGraph> ConnectedGraph(const std::string& name = "camera.wmv") {
        auto graph = std::make_unique<CaptureGraph>();
        graph->AddSourceFilter(TestCamera(), "Video Capture");
        graph->AddSourceFilter(TestMicrophone(), "Audio Capture");
        graph->AddWriter(Writer((folder_ / name).string(), CameraAndMicrophone()), "asf writer");
        // EXPECT is used because ASSERT cannot return from a function with a value. A failed
        // connect is reported and the graph is still returned.
        EXPECT_EQ(graph->Connect(MediaKind::Video), platform::kMediaOk);
        EXPECT_EQ(graph->Connect(MediaKind::Audio), platform::kMediaOk);
        return graph;
    }

    // Each test gets its own folder, so names like camera.wmv do not clash.
    testsupport::TempDir folder_;
};

// Describes one way the video connect must fail: whether a camera is added and with which input
// format, and whether a writer is added and with which profile.
struct ConnectCase {
    const char* name;
    bool camera;
    const char* inputFormat;
    bool writer;
    platform::WmProfile profile;
};

class ConnectRefused : public GraphTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectRefused, VideoStreamDoesNotConnect) {
    const ConnectCase& c = GetParam();
    CaptureGraph graph;
    if (c.camera) {
        platform::MediaDevice camera = TestCamera();
        camera.inputFormat = c.inputFormat;
        graph.AddSourceFilter(camera, "Video Capture");
    }
    if (c.writer) graph.AddWriter(Writer((folder_ / "x.wmv").string(), c.profile), "asf writer");
    // Every case expects kMediaCannotConnect and leaves video unconnected.
    EXPECT_EQ(graph.Connect(MediaKind::Video), platform::kMediaCannotConnect);
    EXPECT_FALSE(graph.IsConnected(MediaKind::Video));
}

// The lambda at the end turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectRefused,
    ::testing::Values(
        ConnectCase{"NoCamera", false, "lavfi", true, CameraAndMicrophone()},
        ConnectCase{"NoWriter", true, "lavfi", false, {}},
        ConnectCase{"ProfileWithoutVideo", true, "lavfi", true, mediatest::Profile({mediatest::AudioStream(1, 32000, 2)})},
        ConnectCase{"UnknownDeviceFormat", true, "nosuchformat", true, CameraAndMicrophone()},
        ConnectCase{"EncoderRefusesSize", true, "lavfi", true,
                    mediatest::Profile({mediatest::VideoStream(1, platform::MakeFourCC('W', 'M', 'V', '1'), 0, 0)})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphTest, PausedSpansDropWhatTheDevicesDeliver) {
    auto graph = ConnectedGraph();
    ASSERT_EQ(graph->Run(), platform::kMediaOk);
    // Waits for real data from both devices, so the pause interrupts a running capture.
    ASSERT_TRUE(graph->WaitForProgress(
        [](const GraphProgress& p) { return p.videoFrames >= 5 && p.audioMs >= 200; }, kPatienceMs));

    ASSERT_EQ(graph->Pause(), platform::kMediaOk);
    EXPECT_EQ(graph->State(), GraphState::Paused);
    const int64_t framesAtPause = graph->Progress().videoFrames;
    // pausedDeviceMs counts device time delivered while paused. Reaching 300 shows that data
    // arrived and was dropped, rather than that nothing came.
    ASSERT_TRUE(graph->WaitForProgress([](const GraphProgress& p) { return p.pausedDeviceMs >= 300; }, kPatienceMs));
    // At most a frame already on its way when the pause came is written.
    EXPECT_LE(graph->Progress().videoFrames, framesAtPause + 1);

    ASSERT_EQ(graph->Run(), platform::kMediaOk);
    // Counting from the resume, 3 new frames must be written.
    const int64_t framesAtResume = graph->Progress().videoFrames;
    ASSERT_TRUE(graph->WaitForProgress(
        [&](const GraphProgress& p) { return p.videoFrames >= framesAtResume + 3; }, kPatienceMs));
    EXPECT_EQ(graph->Stop(), platform::kMediaOk);
    EXPECT_EQ(graph->State(), GraphState::Stopped);
    // Stop must leave a file that starts with the ASF header GUID.
    EXPECT_TRUE(IsAsfFile(folder_ / "camera.wmv"));
}

TEST_F(GraphTest, PauseFromStoppedOpensWithoutRecording) {
    auto graph = ConnectedGraph();
    ASSERT_EQ(graph->Pause(), platform::kMediaOk);
    EXPECT_EQ(graph->State(), GraphState::Paused);
    // The devices deliver while paused, yet no frame is written before Run.
    ASSERT_TRUE(graph->WaitForProgress([](const GraphProgress& p) { return p.pausedDeviceMs >= 100; }, kPatienceMs));
    EXPECT_EQ(graph->Progress().videoFrames, 0);
    ASSERT_EQ(graph->Run(), platform::kMediaOk);
    EXPECT_TRUE(graph->WaitForProgress([](const GraphProgress& p) { return p.videoFrames >= 2; }, kPatienceMs));
    graph->Stop();
}

TEST_F(GraphTest, DeviceOrFileThatCannotOpenLeavesTheGraphStopped) {
    {
        CaptureGraph graph;
        platform::MediaDevice broken = TestCamera();
        // Connect succeeds with a source that cannot open; the failure shows only when Run opens
        // the devices.
        broken.url = "nosuchsource";
        graph.AddSourceFilter(broken, "Video Capture");
        graph.AddWriter(Writer((folder_ / "a.wmv").string(), CameraAndMicrophone()), "asf writer");
        ASSERT_EQ(graph.Connect(MediaKind::Video), platform::kMediaOk);
        EXPECT_EQ(graph.Run(), platform::kMediaFail);
        EXPECT_EQ(graph.State(), GraphState::Stopped);
    }
    // A writer path inside a folder that does not exist makes Run fail the same way.
    auto graph = ConnectedGraph("missing-folder/b.wmv");
    EXPECT_EQ(graph->Run(), platform::kMediaFail);
    EXPECT_EQ(graph->State(), GraphState::Stopped);
}

// The capture thread stops the graphs when it fails while the main thread
// may pause and resume them: every call is taken whole, one at a time.
TEST_F(GraphTest, StopFromAnotherThreadWhilePausingAndRunning) {
    auto graph = ConnectedGraph();
    ASSERT_EQ(graph->Run(), platform::kMediaOk);
    // Forty pause-and-run pairs race the Stop in the other thread. The final Stop below settles
    // the end state whatever order the calls took.
    std::thread pauser([&] {
        for (int i = 0; i < 40; ++i) {
            graph->Pause();
            graph->Run();
        }
    });
    std::thread stopper([&] {
        // The result is ignored, so if 3 frames never arrive, Stop still comes once the wait gives
        // up.
        graph->WaitForProgress([](const GraphProgress& p) { return p.videoFrames >= 3; }, kPatienceMs);
        graph->Stop();
    });
    pauser.join();
    stopper.join();
    graph->Stop();
    EXPECT_EQ(graph->State(), GraphState::Stopped);
    EXPECT_TRUE(IsAsfFile(folder_ / "camera.wmv"));
}

TEST_F(GraphTest, ControlFromManyThreads) {
    auto graph = ConnectedGraph();
    std::vector<std::thread> threads;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // The fixed seeds make each thread's 25 choices the same on every run, though their
        // interleaving is not.
        threads.emplace_back([&graph, seed] {
            std::mt19937 random(seed);
            for (int i = 0; i < 25; ++i) {
                switch (random() % 3) {
                    case 0: graph->Run(); break;
                    case 1: graph->Pause(); break;
                    default: graph->Stop(); break;
                }
                // Reads are mixed in so they race against the changes too.
                graph->State();
                graph->Progress();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    graph->Stop();
    EXPECT_EQ(graph->State(), GraphState::Stopped);
    // The random calls may never write a file, but any file that was written must start with the
    // header GUID.
    if (std::filesystem::exists(folder_ / "camera.wmv")) {
        EXPECT_TRUE(IsAsfFile(folder_ / "camera.wmv"));
    }
}

}  // namespace
