// Camera and microphone recording on lavfi test devices: the recorder's
// set-up, then real recording time, then the files checked with ffprobe.
// Waits are on the graphs' progress (events from their capture threads).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "recorder/camera_recorder.h"
#include "recorder/media_camera_graphs.h"
#include "tests/support/ffprobe.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::GraphProgress;
using recorder::CameraRecorder;
using testsupport::ProbedFile;

// Time each WaitFor gives a graph to reach the wanted progress; 30 s leaves room for a slow or
// loaded machine before the wait counts as failed.
constexpr uint32_t kPatienceMs = 30000;

class CameraRecording : public ::testing::Test {
protected:
    // The device list is set before any test body calls SetUpCameras, overwriting any value
    // already in the environment, and the destructor removes it again.
    CameraRecording() { setenv("KVD_MEDIA_TEST_DEVICES", "testsrc=320x240/640x480,testsrc2=320x240,sine", 1); }
    ~CameraRecording() override { unsetenv("KVD_MEDIA_TEST_DEVICES"); }

    // Kestrin.ini in the temporary folder, which is also the save folder.
    recorder::CaptureSettings Settings(bool usedVideo, bool usedAudio, const std::string& selectedVideo) {
        // Booleans are written as -1 or 0, which CaptureSettings reads as true and false. Savepath
        // is the temporary folder, so the recordings land where Probe looks for them.
        std::ofstream ini(folder_ / "Kestrin.ini");
        ini << "[config]\nUsedVideo=" << (usedVideo ? -1 : 0) << "\nUsedAudio=" << (usedAudio ? -1 : 0)
            << "\nsavepath=" << folder_.path().string() << "\nselectedVideo=" << selectedVideo << "\n";
        // Closing flushes the text to disk before CaptureSettings reads it on the next line.
        ini.close();
        return recorder::CaptureSettings(folder_.path());
    }

    // The program's camera set-up; the recorders it made.
    const std::vector<CameraRecorder>& SetUpCameras(recorder::CaptureSettings& settings) {
        // EXPECT rather than ASSERT lets the test go on to its own recorder-count check. The
        // reference belongs to cameras_ and lives as long as the fixture.
        EXPECT_TRUE(cameras_.Setup(settings));
        return cameras_.Recorders();
    }

    static void WaitFor(const CameraRecorder& camera, const std::function<bool(const GraphProgress&)>& done) {
        // A fatal assertion in this void helper returns only from the helper, so after a timeout
        // the calling test goes on to its next step with the failure recorded.
        ASSERT_TRUE(camera.mediaControl->WaitForProgress(done, kPatienceMs));
    }

    ProbedFile Probe(const char* name) {
        const ProbedFile probed = testsupport::ProbeWithFfprobe(folder_ / name);
        EXPECT_TRUE(probed.ok) << name;
        return probed;
    }

    // Folder_ is declared before cameras_, so it is destroyed after it: the graphs and writers go
    // before the folder holding their files.
    testsupport::TempDir folder_;
    recorder::MediaCameraGraphs cameras_;
};

TEST_F(CameraRecording, CameraAndMicrophoneLeavesThePauseOut) {
    // One camera entry {0, 640, 480, 2} with the microphone: the recording runs 2 s, pauses at
    // least 1 s, then runs to 3 s of recorded time.
    recorder::CaptureSettings settings = Settings(true, true, "0,640,480,2");
    const std::vector<CameraRecorder>& recorders = SetUpCameras(settings);
    ASSERT_EQ(recorders.size(), 1u);
    const CameraRecorder& camera = recorders[0];

    const auto started = std::chrono::steady_clock::now();
    cameras_.Run();
    WaitFor(camera, [](const GraphProgress& p) { return p.videoMs >= 2000 && p.audioMs >= 2000; });
    cameras_.Pause();
    WaitFor(camera, [](const GraphProgress& p) { return p.pausedDeviceMs >= 1000; });
    cameras_.Run();
    WaitFor(camera, [](const GraphProgress& p) { return p.videoMs >= 3000 && p.audioMs >= 3000; });
    cameras_.Stop(recorder::GraphOrder::LastFirst);
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // This is read after Stop, so it holds the final recorded time and frame count that the file
    // is compared with.
    const GraphProgress recorded = camera.mediaControl->Progress();
    cameras_.ReleaseWriters();

    const ProbedFile probed = Probe("Camera0.wmv");
    ASSERT_EQ(probed.streams.size(), 2u);
    const auto* video = probed.Find("video");
    const auto* audio = probed.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, "wmv1");
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 480);
    EXPECT_EQ(audio->codecName, "wmav2");
    EXPECT_EQ(audio->codecTag, 0x161u);
    EXPECT_EQ(audio->sampleRate, 32000);
    EXPECT_EQ(audio->channels, 2);
    // 2 s, a pause of at least 1 s that is left out, 1 s more (more when a
    // loaded machine stops the graphs late): the file's time line is what
    // the graph recorded, and the pause is not on it.
    EXPECT_GE(probed.duration, 2.65);
    // For example, a graph that recorded 3000 ms of video allows a file duration from 2.65 s to
    // 3.35 s.
    EXPECT_NEAR(probed.duration, static_cast<double>(recorded.videoMs) / 1000.0, 0.35);
    EXPECT_EQ(video->frames, recorded.videoFrames);
    // Wall time minus recorded time is the time left off the file: 4100 ms of wall time against
    // 3050 ms recorded leaves 1050 ms, over the 900 ms required.
    EXPECT_GE(wallMs - recorded.videoMs, 900) << "the pause is on the time line";
}

TEST_F(CameraRecording, CameraOnlyWritesWmv2) {
    // With audio off, the same entry gives a video-only file, written as wmv2 where the
    // camera-and-microphone file is wmv1.
    recorder::CaptureSettings settings = Settings(true, false, "0,640,480,2");
    const std::vector<CameraRecorder>& recorders = SetUpCameras(settings);
    ASSERT_EQ(recorders.size(), 1u);
    EXPECT_EQ(recorders[0].graph->VideoCaptureFormat(), platform::VideoCapability::Discrete(0, 640, 480));
    cameras_.Run();
    WaitFor(recorders[0], [](const GraphProgress& p) { return p.videoMs >= 1000; });
    cameras_.Stop(recorder::GraphOrder::LastFirst);

    const ProbedFile probed = Probe("Camera0.wmv");
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codecName, "wmv2");
    EXPECT_EQ(probed.streams[0].width, 640);
    EXPECT_EQ(probed.streams[0].height, 480);
}

// A stop finishes the run's camera files: a start or pause that comes
// after it (a command racing a lost connection) leaves the file as it was.
TEST_F(CameraRecording, RunAfterStopLeavesTheFileAlone) {
    recorder::CaptureSettings settings = Settings(true, false, "0,320,240,1");
    const std::vector<CameraRecorder>& recorders = SetUpCameras(settings);
    ASSERT_EQ(recorders.size(), 1u);
    cameras_.Run();
    // Five frames give the file content to compare against; this stop uses ListOrder rather than
    // LastFirst.
    WaitFor(recorders[0], [](const GraphProgress& p) { return p.videoFrames >= 5; });
    cameras_.Stop(recorder::GraphOrder::ListOrder);
    // This reads the whole file as bytes, before and after the late commands, so any change to the
    // finished file shows.
    const auto read = [this] {
        std::ifstream in(folder_ / "Camera0.wmv", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string finished = read();
    ASSERT_FALSE(finished.empty());
    // Run and Pause after a stop must leave the graph Stopped, the bytes unchanged and the file
    // still one stream.
    cameras_.Run();
    cameras_.Pause();
    EXPECT_EQ(recorders[0].graph->State(), platform::GraphState::Stopped);
    EXPECT_EQ(read(), finished);
    EXPECT_EQ(Probe("Camera0.wmv").streams.size(), 1u);
}

TEST_F(CameraRecording, MicrophoneOnlyIsNamedAfterTheEntry) {
    // With video off and audio on, the one number in selectedVideo is the device, and the file is
    // named after it: Camera3.wmv.
    recorder::CaptureSettings settings = Settings(false, true, "3");
    const std::vector<CameraRecorder>& recorders = SetUpCameras(settings);
    ASSERT_EQ(recorders.size(), 1u);
    cameras_.Run();
    WaitFor(recorders[0], [](const GraphProgress& p) { return p.audioMs >= 1000; });
    cameras_.Stop(recorder::GraphOrder::LastFirst);

    const ProbedFile probed = Probe("Camera3.wmv");
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codecType, "audio");
    EXPECT_EQ(probed.streams[0].codecName, "wmav2");
    EXPECT_EQ(probed.streams[0].channels, 2);
}

TEST_F(CameraRecording, TwoCamerasEachWithTheMicrophone) {
    // Two groups of four give two entries, {0, 320, 240, 1} and {1, 160, 120, 0}; each gets its
    // own recorder, and both files carry the microphone.
    recorder::CaptureSettings settings = Settings(true, true, "0,320,240,1,1,160,120,0");
    const std::vector<CameraRecorder>& recorders = SetUpCameras(settings);
    ASSERT_EQ(recorders.size(), 2u);
    cameras_.Run();
    for (const CameraRecorder& camera : recorders) {
        WaitFor(camera, [](const GraphProgress& p) { return p.videoMs >= 500 && p.audioMs >= 500; });
    }
    cameras_.Stop(recorder::GraphOrder::LastFirst);

    const struct {
        const char* file;
        int width;
        int sampleRate;
        int channels;
    } expected[] = {{"Camera0.wmv", 320, 16000, 2}, {"Camera1.wmv", 160, 8000, 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const ProbedFile probed = Probe(e.file);
        ASSERT_EQ(probed.streams.size(), 2u);
        EXPECT_EQ(probed.Find("video")->width, e.width);
        EXPECT_EQ(probed.Find("audio")->sampleRate, e.sampleRate);
        EXPECT_EQ(probed.Find("audio")->channels, e.channels);
    }
}

}  // namespace
