// The control loop in server mode against a scripted capture server: a
// whole run with pause and resume, previews of the stream closed by the
// stop, a server that cuts the recorder off while a start comes in, and a
// start that finds no server.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/ijl_jpeg_lib.h"
#include "common/pausable_clock.h"
#include "common/recording_file.h"
#include "common/server_message.h"
#include "recorder/control_loop.h"
#include "platform/base/manual_reset_event.h"
#include "recorder/recorder_messages.h"
#include "platform/ui/testing.h"
#include "tests/recorder/preview_pictures.h"
#include "tests/recorder/scripted_server.h"
#include "tests/support/child_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace {

namespace ui = platform::ui;
using namespace recorder;
using testsupport::LogMessages;
using testsupport::RefusingPort;
using recorder_test::ScriptedPeer;
using recorder_test::ScriptedServer;

// The controller's messages in order, each taken once `before` allows (when
// set); then a quit request.
class ScriptedMessages : public MessageSource {
public:
    explicit ScriptedMessages(std::vector<uint32_t> messages, std::function<void()> before = nullptr)
        : messages_(std::move(messages)), before_(std::move(before)) {}
    bool GetMessage(uint32_t& message) override {
        if (next_ >= messages_.size()) return false;
        if (before_) before_();
        message = messages_[next_++];
        return true;
    }
    // Server mode never waits for a capture source.
    bool StopOrQuitWaiting() override { return false; }

private:
    std::vector<uint32_t> messages_;
    std::function<void()> before_;
    size_t next_ = 0;
};

// The camera graphs as calls. With HoldStops, a stop waits inside until the
// writers are released (the end of the loop), so that the test can send a
// command while another thread is stopping the graphs.
class CountingCameras : public CameraGraphs {
public:
    bool Setup(CaptureSettings&) override { return Log("setup"); }
    void Run() override { Log("run"); }
    void Pause() override { Log("pause"); }
    void Stop(GraphOrder) override {
        Log("stop");
        if (!holdStops_) return;
        stopEntered_.Set();
        // The guard only keeps a broken loop from hanging the test.
        EXPECT_TRUE(released_.Wait(5000)) << "a command waited for the stop";
    }
    void ReleaseWriters() override {
        Log("release");
        released_.Set();
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void HoldStops() { holdStops_ = true; }
    bool WaitForStop() { return stopEntered_.Wait(20000); }

private:
    bool Log(const char* call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        return true;
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
    bool holdStops_ = false;
    platform::ManualResetEvent stopEntered_;
    platform::ManualResetEvent released_;
};

class PostedMessages : public TrayWindow {
public:
    explicit PostedMessages(std::vector<uint32_t>& posts) : posts_(posts) {}
    void Post(uint32_t message) override { posts_.push_back(message); }

private:
    std::vector<uint32_t>& posts_;
};

std::vector<uint8_t> ScreenFrame(uint32_t time, uint8_t seed) {
    common::tagINDEX record;
    record.type = 1;
    record.time = time;
    record.rect = {0, 0, 16, 16};
    std::vector<uint8_t> payload(300, seed);
    std::vector<uint8_t> wire;
    common::frame_stream::AppendScreenFrame(wire, record, payload);
    return wire;
}

class ServerModeLoopTest : public ::testing::Test {
protected:
    CaptureSettings SettingsFor(const std::string& port) {
        std::ofstream(dir_ / "Kestrin.ini") << "[config]\nsavepath=" << dir_.path().string()
                                            << "\nDkFromSvr=-1\nServerName=127.0.0.1\nPort=" << port << "\n";
        return CaptureSettings(dir_.path());
    }

    std::unique_ptr<ControlLoop> MakeLoop(CaptureSettings& settings, MessageSource& source) {
        return std::make_unique<ControlLoop>(ControlLoopParts{
            settings, jpeg_, clock_, source, cameras_,
            [](const CaptureSettings&, const StartCancelled&) { return CaptureSource{}; },
            [this] { return std::make_unique<PostedMessages>(posts_); }, [] { return false; }, &log_});
    }

    int Run(CaptureSettings& settings, std::vector<uint32_t> messages, std::function<void()> before = nullptr) {
        ScriptedMessages source(std::move(messages), std::move(before));
        return MakeLoop(settings, source)->Run();
    }

    testsupport::TempDir dir_;
    common::LogFile log_{dir_ / "dramsel.log"};
    common::IJL_JpegLib jpeg_{80, 24};
    common::PausableClock clock_{120};
    CountingCameras cameras_;
    std::vector<uint32_t> posts_;
};

TEST_F(ServerModeLoopTest, RunPauseResumeStop) {
    std::vector<int> commands;
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        commands.push_back(peer.ReadByte());
        peer.Send(ScreenFrame(0, 1));
        commands.push_back(peer.ReadByte());
        peer.Send(ScreenFrame(100, 2));
        commands.push_back(peer.ReadByte());
        peer.Send(ScreenFrame(100, 3));
        commands.push_back(peer.ReadByte());
        peer.ShutdownSend();
        peer.WaitForClientEnd();  // the recorder closes its connection at the end
    });
    CaptureSettings settings = SettingsFor(server.Port());
    EXPECT_EQ(Run(settings, {WM_REC_PAUSE, WM_REC_START, WM_REC_STOP}), 0);
    server.Join();

    EXPECT_EQ(commands, (std::vector<int>{0x05, 0x04, 0x05, 0x03}));
    EXPECT_EQ(cameras_.Calls(), (std::vector<std::string>{"setup", "run", "pause", "run", "stop", "release"}));
    EXPECT_TRUE(posts_.empty());
    common::RecordingFile file(settings.screenRecordingPath, common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    ASSERT_EQ(file.records().size(), 3u);
    EXPECT_EQ(file.records()[1].time, 100u);
    EXPECT_TRUE(LogMessages((dir_ / "dramsel.log").string()).empty());
}

// Previews placed before the run: the receive thread hands each the frames
// of its kind, and the stop closes and removes both.
TEST_F(ServerModeLoopTest, StopClosesThePreviewsOfTheStream) {
    using recorder_test::PreviewPicture;
    using recorder_test::WindowShows;
    ui::testing::SetHeadlessScreenSize({640, 480});
    const PreviewPicture screen = PreviewPicture::Make({0, 0, 96, 64}, 1);
    const PreviewPicture camera = PreviewPicture::Make({0, 0, 64, 48}, 2);
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        peer.Send(screen.ScreenWire(0));
        peer.Send(camera.CameraWire());
        EXPECT_EQ(peer.ReadByte(), 0x03);
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    CaptureSettings settings = SettingsFor(server.Port());
    const auto screenPreview = std::make_shared<PreviewWindow>();
    const auto cameraPreview = std::make_shared<PreviewWindow>();
    ScriptedMessages source({WM_REC_STOP}, [&] {
        EXPECT_TRUE(recorder_test::Eventually([&] { return WindowShows(screenPreview->Window(), screen.decoded); }));
        EXPECT_TRUE(recorder_test::Eventually([&] { return WindowShows(cameraPreview->Window(), camera.decoded); }));
    });
    const std::unique_ptr<ControlLoop> loop = MakeLoop(settings, source);
    loop->Previews().Place(PreviewPlaces::Kind::Screen, screenPreview);
    loop->Previews().Place(PreviewPlaces::Kind::Camera, cameraPreview);
    EXPECT_EQ(loop->Run(), 0);
    server.Join();

    EXPECT_FALSE(loop->Previews().Has(PreviewPlaces::Kind::Screen));
    EXPECT_FALSE(loop->Previews().Has(PreviewPlaces::Kind::Camera));
    EXPECT_FALSE(ui::IsWindow(screenPreview->Window()));
    EXPECT_FALSE(ui::IsWindow(cameraPreview->Window()));
    common::RecordingFile file(settings.screenRecordingPath, common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.records().size(), 1u);  // the camera frame is only shown
}

// The server ends the recorder's stream before its stop (it cut the
// recorder off): the receive thread marks the server gone before it stops
// the camera graphs, so a start that comes while they are being stopped
// runs none of them again (which would begin their files anew), and the
// loop ends at that message with the recording finalised.
TEST_F(ServerModeLoopTest, StartDuringTheLossRunsNoGraph) {
    ScriptedServer server([&](ScriptedPeer& peer) {
        ASSERT_TRUE(peer.Handshake());
        EXPECT_EQ(peer.ReadByte(), 0x05);
        peer.Send(ScreenFrame(0, 1));
        peer.ShutdownSend();
        peer.WaitForClientEnd();
    });
    cameras_.HoldStops();
    CaptureSettings settings = SettingsFor(server.Port());
    EXPECT_EQ(Run(settings, {WM_REC_START, WM_REC_STOP}, [this] { ASSERT_TRUE(cameras_.WaitForStop()); }), 0);
    server.Join();

    EXPECT_EQ(cameras_.Calls(), (std::vector<std::string>{"setup", "run", "stop", "release"}));
    EXPECT_TRUE(posts_.empty());
    common::RecordingFile file(settings.screenRecordingPath, common::RecordingFile::SharedRead);
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.records().size(), 1u);
    EXPECT_EQ(LogMessages((dir_ / "dramsel.log").string()),
              std::vector<std::string>{"the capture server ended the stream before the stop"});
}

TEST_F(ServerModeLoopTest, NoServerFailsTheStart) {
    const RefusingPort port;
    CaptureSettings settings = SettingsFor(port.Port());
    EXPECT_EQ(Run(settings, {WM_REC_STOP}), ControlLoop::kExitFailed);
    EXPECT_EQ(posts_, std::vector<uint32_t>{WM_REC_FAILED});
    const auto lines = LogMessages((dir_ / "dramsel.log").string());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Unable to establish connection.");
}

}  // namespace
