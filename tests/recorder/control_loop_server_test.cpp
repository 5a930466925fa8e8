// The control loop in server mode against a scripted capture server: a
// whole run with pause and resume, and a start that finds no server.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "common/ijl_jpeg_lib.h"
#include "common/pausable_clock.h"
#include "common/recording_file.h"
#include "common/server_message.h"
#include "recorder/control_loop.h"
#include "recorder/recorder_messages.h"
#include "tests/recorder/scripted_server.h"
#include "tests/support/child_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recorder;
using testsupport::LogMessages;
using testsupport::RefusingPort;
using recorder_test::ScriptedPeer;
using recorder_test::ScriptedServer;

// The controller's messages in order; then a quit request.
class ScriptedMessages : public MessageSource {
public:
    explicit ScriptedMessages(std::vector<uint32_t> messages) : messages_(std::move(messages)) {}
    bool GetMessage(uint32_t& message) override {
        if (next_ >= messages_.size()) return false;
        message = messages_[next_++];
        return true;
    }

private:
    std::vector<uint32_t> messages_;
    size_t next_ = 0;
};

class CountingCameras : public CameraGraphs {
public:
    bool Setup(CaptureSettings&) override { return Log("setup"); }
    void Run() override { Log("run"); }
    void Pause() override { Log("pause"); }
    void Stop() override { Log("stop"); }
    void ReleaseWriters() override { Log("release"); }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    bool Log(const char* call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        return true;
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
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

    int Run(CaptureSettings& settings, std::vector<uint32_t> messages) {
        ScriptedMessages source(std::move(messages));
        ControlLoop loop({settings, jpeg_, clock_, source, cameras_,
                          [](const CaptureSettings&) { return CaptureSource{}; },
                          [this] { return std::make_unique<PostedMessages>(posts_); }, [] { return false; }, &log_});
        return loop.Run();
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
