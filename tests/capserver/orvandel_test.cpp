// The real orvandel as a process: serving frames, ending on the quit
// signals with every thread joined, its start-up log lines, and the
// start-up failures that end it (a failing screen grabber, no main window).

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "capserver/writer_socket_sink.h"
#include "common/protocol_reader.h"
#include "platform/com/class_registry.h"
#include "tests/capserver/orvandel_process.h"

namespace {

using testsupport::LogMessages;
using capserver_test::OrvandelProcess;

constexpr const char* kReady = "tray: icon added \"Kvd Server Ready\" icon 107";

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

using Client = capserver_test::OrvandelClient;

TEST(OrvandelTest, ClientRegistersAndReceivesFrames) {
    OrvandelProcess server(OrvandelProcess::Environment{{"KVD_MEDIA_TEST_DEVICES", "sine"}});
    ASSERT_TRUE(server.WaitForOutput(kReady));
    Client client(server);
    ASSERT_TRUE(client.connected());
    client.Send(0x01);
    ASSERT_EQ(client.ReadByte(), 0x06);
    client.Send(0x05);
    // The headless screen is 1024 x 768 and does not change: each Start
    // asks for one full frame.
    common::FrameMessage message;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) client.Send(0x05);
        ASSERT_EQ(client.Next(message), common::ProtocolReader::Status::Message);
        ASSERT_EQ(message.type, common::ServerMessage::ScreenFrame);
        EXPECT_EQ(message.record.rect, (common::Rect{0, 0, 1024, 768}));
        EXPECT_EQ(message.record.type, 1);
        EXPECT_GT(message.record.size, 0u);
    }
    client.Send(0x03);
    common::ProtocolReader::Status status;
    while ((status = client.Next(message)) == common::ProtocolReader::Status::Message) {
    }
    EXPECT_EQ(status, common::ProtocolReader::Status::Closed);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

class QuitSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalTest, EndsWithZeroAndEveryThreadJoined) {
    OrvandelProcess server(OrvandelProcess::Environment{{"KVD_MEDIA_TEST_DEVICES", "sine"}});
    ASSERT_TRUE(server.WaitForOutput(kReady));
    Client client(server);
    client.Send(0x01);
    ASSERT_EQ(client.ReadByte(), 0x06);
    client.Send(0x05);
    common::FrameMessage message;
    ASSERT_EQ(client.Next(message), common::ProtocolReader::Status::Message);

    server.Signal(GetParam());
    // Exit status 0: a thread left unjoined would have ended the process
    // with an abort instead. The limit only catches a hang.
    EXPECT_EQ(server.WaitForExit(20000), 0);
    EXPECT_TRUE(Contains(server.Output(), "tray: icon removed \"Kvd Server Ready\""));
    EXPECT_TRUE(Contains(LogMessages(server.LogPath()), "signal " + std::to_string(GetParam()) + ": quitting"));
    // The client's connection has been ended by the server.
    common::ProtocolReader::Status status;
    while ((status = client.Next(message)) == common::ProtocolReader::Status::Message) {
    }
    EXPECT_NE(status, common::ProtocolReader::Status::Message);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ---- start-up failures ------------------------------------------------------

// Each ends the program with -1 (exit status 255) and its log line, before
// any tray icon.
struct StartFailureCase {
    const char* name;
    OrvandelProcess::Environment environment;
    const char* logLine;
    bool boxShown;  // the start-up error box ("录课服务程序: ...")
};

void PrintTo(const StartFailureCase& c, std::ostream* out) { *out << c.name; }

class StartFailureTest : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(StartFailureTest, EndsWithTheLogLineAndExit255) {
    const StartFailureCase& c = GetParam();
    OrvandelProcess::Environment environment = c.environment;
    environment.emplace_back("KVD_MEDIA_TEST_DEVICES", "sine");
    OrvandelProcess server(environment);
    EXPECT_EQ(server.WaitForExit(20000), 255);
    EXPECT_TRUE(Contains(LogMessages(server.LogPath()), c.logLine)) << ::testing::PrintToString(LogMessages(server.LogPath()));
    EXPECT_EQ(Contains(server.Output(), "录课服务程序: "), c.boxShown) << ::testing::PrintToString(server.Output());
    EXPECT_FALSE(Contains(server.Output(), "tray: icon added"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFailureTest,
    ::testing::Values(
        // No display to grab from, and none for the message box, which then
        // prints to standard error.
        StartFailureCase{"FailingGrabber",
                         {{"KVD_UI", std::nullopt}, {"DISPLAY", ":kvd-no-display"}},
                         "screen capture 广播服务初始化失败 -2147467259!", true},
        // A user interface that refuses the hidden window.
        StartFailureCase{"NoMainWindow",
                         testsupport::PreloadEnvironment(KVD_NO_WINDOW_SHIM),
                         "CreateMainWindow failed!", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the camera at start-up -------------------------------------------------

struct CameraCase {
    const char* name;
    const char* devices;    // KVD_MEDIA_TEST_DEVICES
    bool registerWriter;
    const char* logLine;    // null: no line
};

void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }

class CameraStartTest : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraStartTest, ServerRunsOnWithOrWithoutCamera) {
    const CameraCase& c = GetParam();
    testsupport::TempDir registry;
    if (c.registerWriter) {
        // Written through the registry of this process, pointed at the
        // server's root for the moment.
        ::setenv(platform::com::kRegistryVariable, registry.path().c_str(), 1);
        const auto registered = platform::com::RegisterInprocServer(capserver::CLSID_WriterFilter, KVD_FAKE_WRITER);
        ::unsetenv(platform::com::kRegistryVariable);
        ASSERT_EQ(registered, platform::com::S_OK);
    }
    OrvandelProcess server({{"KVD_MEDIA_TEST_DEVICES", c.devices}, {"KVD_COM_REGISTRY", registry.path().string()}});
    ASSERT_TRUE(server.WaitForOutput(kReady));
    const auto log = LogMessages(server.LogPath());
    if (c.logLine) {
        EXPECT_TRUE(Contains(log, c.logLine)) << ::testing::PrintToString(log);
    } else {
        EXPECT_FALSE(Contains(log, "video capture")) << ::testing::PrintToString(log);
    }

    // Screen frames are served either way; with the camera, its records come
    // beside them, each whole.
    Client client(server);
    client.Send(0x01);
    ASSERT_EQ(client.ReadByte(), 0x06);
    client.Send(0x05);
    int screenFrames = 0, cameraFrames = 0;
    while (screenFrames < 1 || (c.logLine == nullptr && cameraFrames < 3)) {
        common::FrameMessage message;
        ASSERT_EQ(client.Next(message), common::ProtocolReader::Status::Message);
        if (message.type == common::ServerMessage::ScreenFrame) ++screenFrames;
        if (message.type == common::ServerMessage::CameraFrame) ++cameraFrames;
    }
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraStartTest,
    ::testing::Values(CameraCase{"NoVideoDevice", "sine", true, "video capture 广播服务初始化失败 -536870911!"},
                      CameraCase{"WriterNotRegistered", "testsrc=160x120", false,
                                 "video capture 广播服务初始化失败 -2147221164!"},
                      CameraCase{"EverythingPresent", "testsrc=160x120", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
