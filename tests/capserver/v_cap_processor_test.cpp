// The camera processor with a fake writer filter registered in a temporary
// component registry and lavfi test cameras: what BuildGraph gives without a
// camera, without a writer and with both; what the client commands do to the
// graph; and what reaches the clients through the data server.

#include "capserver/v_cap_processor.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capserver/client_connection.h"
#include "capserver/data_server.h"
#include "common/cmsgreceiver/message_kinds.h"
#include "common/protocol_reader.h"
#include "platform/base/byte_order.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_ptr.h"
#include "platform/com/create_instance.h"
#include "platform/media/device_lists.h"
#include "tests/capserver/fake_writer_filter.h"
#include "tests/capserver/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

using capserver::Client;
using capserver::VCapProcessor;
using capserver_test::LoopbackClient;
using common::ClockState;
using platform::com::ComPtr;

// A client of the processor over a socket pair; the test keeps the far end.
struct PairedClient {
    // Makes a connected pair of local stream sockets: fds[0] goes to the Client under test and
    // fds[1] stays with the test as far. SOCK_CLOEXEC keeps both ends out of any child process,
    // and only far is closed by this struct.
    PairedClient() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        client = std::make_shared<Client>(fds[0], "pair");
        far = fds[1];
    }
    ~PairedClient() { ::close(far); }
    std::shared_ptr<Client> client;
    int far = -1;
};

class CameraTest : public ::testing::Test {
protected:
    // Each test gets its own component registry, because the variable points at a fresh temporary
    // folder. The enumerator is given devices_'s address, so AddCamera, which assigns devices_
    // after SetUp, changes what a processor built later sees.
    void SetUp() override {
        ::setenv(platform::com::kRegistryVariable, registry_.path().c_str(), 1);
        platform::InstallMediaDeviceEnumerator(&devices_);
    }
    // Undoes SetUp: the enumerator is removed before devices_ is destroyed. The probe is reset
    // only when RegisterWriter obtained one, so the writer's log does not carry over into the next
    // test.
    void TearDown() override {
        platform::InstallMediaDeviceEnumerator(nullptr);
        if (probe_) probe_->Reset();
        ::unsetenv(platform::com::kRegistryVariable);
    }

    // Registers the fake writer's library under the writer class in the temporary registry, then
    // creates the writer for its probe interface; registration must come first or the creation
    // fails. Reset clears what this creation logged, so Creations and Events count only what the
    // processor does.
    void RegisterWriter() {
        ASSERT_EQ(platform::com::RegisterInprocServer(capserver::CLSID_WriterFilter, KVD_FAKE_WRITER), 0);
        // The library's one writer; its probe tells what it was told.
        ASSERT_EQ(platform::com::CoCreateInstance(capserver::CLSID_WriterFilter, nullptr,
                                                  capserver_test::IID_IFakeWriterProbe, probe_.PutVoid()),
                  0);
        probe_->Reset();
    }

    // One video device from the test-source spec, 160 by 120 as the camera frames' rectangle later
    // shows; the second list stays empty.
    void AddCamera() { devices_ = {platform::ParseTestDevices("testsrc=160x120", platform::MediaKind::Video), {}}; }

    // Hands a message straight to OnMessage for that client, as the data server would, without any
    // socket traffic.
    static void Send(VCapProcessor& processor, int kind, const PairedClient& c) {
        processor.OnMessage(kind, c.client.get(), 0);
    }

    testsupport::TempDir registry_;
    // Starts as two empty lists, so without AddCamera the processor finds no device.
    platform::FixedDeviceEnumerator devices_{{}, {}};
    ComPtr<capserver_test::IFakeWriterProbe> probe_;
};

// ---- building --------------------------------------------------------------

struct BuildCase {
    const char* name;
    bool camera;
    bool writerRegistered;
    int32_t result;
    int creations;  // writers made
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class BuildGraphTest : public CameraTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildGraphTest, ResultAndWhatTheProcessorStillDoes) {
    const BuildCase& c = GetParam();
    if (c.camera) AddCamera();
    RegisterWriter();
    // Unregistering after RegisterWriter keeps probe_ usable while the processor's own creation of
    // the class fails.
    if (!c.writerRegistered) {
        ASSERT_EQ(platform::com::UnregisterServer(capserver::CLSID_WriterFilter), 0);
    }
    {
        // The processor lives only in this block, so anything its destruction tells the writer is
        // already logged when Events is read below.
        VCapProcessor processor;
        EXPECT_EQ(processor.BuildGraph(), c.result);
        // Zero for NoVideoDevice as well: without a camera BuildGraph returns before any writer is
        // created.
        EXPECT_EQ(probe_->Creations(), c.creations);

        // Clients register, start, pause and stop as usual; their clocks
        // follow, whatever the graph.
        PairedClient a;
        Send(processor, common::MSG_CLIENT_JOIN, a);
        Send(processor, common::MSG_CLIENT_START, a);
        ASSERT_EQ(processor.Clients().size(), 1u);
        EXPECT_EQ(processor.Clients()[0]->clock.State(), ClockState::Running);
        Send(processor, common::MSG_CLIENT_PAUSE, a);
        EXPECT_EQ(processor.Clients()[0]->clock.State(), ClockState::Paused);
        Send(processor, common::MSG_CLIENT_STOP, a);
        EXPECT_EQ(processor.Clients()[0]->clock.State(), ClockState::Stopped);
        Send(processor, common::MSG_CLIENT_GONE, a);
        EXPECT_TRUE(processor.Clients().empty());
    }
    // After a failed build the writer hears nothing, although the client's clock still went
    // through every state.
    const bool built = c.result == 0;
    EXPECT_EQ(probe_->Events(), built ? (std::vector<std::string>{"Add", "Run", "Pause", "Stop"})
                                      : std::vector<std::string>{});
}

// Error codes are written as unsigned hex and cast, so they match BuildGraph's signed result bit
// for bit.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildGraphTest,
    ::testing::Values(
        BuildCase{"NoVideoDevice", false, true, static_cast<int32_t>(0xE0000001u), 0},
        BuildCase{"WriterNotRegistered", true, false, static_cast<int32_t>(0x80040154u), 0},
        BuildCase{"EverythingPresent", true, true, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer built for the interface whose method takes a socket answers
// only that interface's IID: the processor must not take it for its own,
// whose method takes the client object.
TEST_F(CameraTest, WriterOfTheSocketInterfaceIsNotUsed) {
    AddCamera();
    RegisterWriter();
    const platform::com::IID socketInterface{0x2D7F30B8, 0xE752, 0x401A,
                                             {0xB5, 0xB0, 0xAE, 0x8C, 0x34, 0xE7, 0xBB, 0xD8}};
    // After this call the writer answers only this IID, so the processor's query for its own
    // interface gets E_NOINTERFACE and BuildGraph returns that.
    probe_->AnswerSinkAs(socketInterface);
    VCapProcessor processor;
    EXPECT_EQ(processor.BuildGraph(), platform::com::E_NOINTERFACE);
    PairedClient a;
    Send(processor, common::MSG_CLIENT_JOIN, a);
    EXPECT_TRUE(probe_->Events().empty());  // no client handed over
}

// ---- commands --------------------------------------------------------------

struct CommandCase {
    const char* name;
    std::vector<int> kinds;             // after the client's join
    std::vector<std::string> graph;     // what the writer is told, after "Add"
    // The state expected of the client's own clock after the last command.
    ClockState clock;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandTest : public CameraTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, TheOneGraphFollowsAnyClient) {
    const CommandCase& c = GetParam();
    AddCamera();
    RegisterWriter();
    VCapProcessor processor;
    ASSERT_EQ(processor.BuildGraph(), 0);
    PairedClient a;
    Send(processor, common::MSG_CLIENT_JOIN, a);
    for (int kind : c.kinds) Send(processor, kind, a);
    // The join always logs Add, so the expected log is Add followed by the case's graph events.
    std::vector<std::string> expected{"Add"};
    expected.insert(expected.end(), c.graph.begin(), c.graph.end());
    EXPECT_EQ(probe_->Events(), expected);
    EXPECT_EQ(processor.Clients()[0]->clock.State(), c.clock);
}

using namespace common;
INSTANTIATE_TEST_SUITE_P(
    Table, CommandTest,
    ::testing::Values(
        CommandCase{"Start", {MSG_CLIENT_START}, {"Run"}, ClockState::Running},
        CommandCase{"Pause", {MSG_CLIENT_START, MSG_CLIENT_PAUSE}, {"Run", "Pause"}, ClockState::Paused},
        // The second toggle resumes the clock; the graph stays paused.
        CommandCase{"PauseTwice", {MSG_CLIENT_START, MSG_CLIENT_PAUSE, MSG_CLIENT_PAUSE}, {"Run", "Pause"},
                    ClockState::Running},
        CommandCase{"Resume", {MSG_CLIENT_START, MSG_CLIENT_PAUSE, MSG_CLIENT_START}, {"Run", "Pause", "Run"},
                    ClockState::Running},
        CommandCase{"Stop", {MSG_CLIENT_START, MSG_CLIENT_STOP}, {"Run", "Stop"}, ClockState::Stopped},
        // The graph was stopped already: the writer hears nothing.
        CommandCase{"StopBeforeStart", {MSG_CLIENT_STOP}, {}, ClockState::Stopped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, AnotherClientsStopStopsTheGraphForEverybody) {
    AddCamera();
    RegisterWriter();
    VCapProcessor processor;
    ASSERT_EQ(processor.BuildGraph(), 0);
    PairedClient a, b;
    Send(processor, MSG_CLIENT_JOIN, a);
    Send(processor, MSG_CLIENT_JOIN, b);
    Send(processor, MSG_CLIENT_START, a);
    Send(processor, MSG_CLIENT_START, b);
    Send(processor, MSG_CLIENT_STOP, b);
    // Trace: each join gives an Add, a's Start runs the graph, b's Start adds nothing because the
    // graph already runs, and b's Stop stops it for both. The clocks differ: a's stays Running and
    // only b's stops.
    EXPECT_EQ(probe_->Events(), (std::vector<std::string>{"Add", "Add", "Run", "Stop"}));
    EXPECT_EQ(processor.Clients()[0]->clock.State(), ClockState::Running);
    EXPECT_EQ(processor.Clients()[1]->clock.State(), ClockState::Stopped);
}

// ---- records the writer may write -----------------------------------------

TEST(ClientConnectionTest, OnlyWholeWriterRecordsPass) {
    // Heads are built from byte lists; every body with content is four bytes of 7.
    auto head = [](std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); };
    const std::vector<uint8_t> four(4, 7);
    struct Case {
        std::vector<uint8_t> head;
        std::vector<uint8_t> body;
        bool whole;
    } cases[] = {
        {head({0x03}), {}, true},
        {head({0x03}), four, false},
        {head({0x0A, 4, 0, 0, 0}), four, true},
        {head({0x0A, 5, 0, 0, 0}), four, false},
        {head({0x0A, 4, 0, 0}), four, false},
        {head({0x09, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0}), four, true},
        {head({0x09, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0}), four, false},
        {head({0x02}), {}, false},  // screen frames belong to the server
        {head({0x06}), {}, false},
        {{}, {}, false},
    };
    // For a length-prefixed head, the little-endian word after the type must equal the body's
    // size: 0x0A with 4 and four bytes passes, with 5 it fails, and a head one byte short fails
    // too. An empty head has no type and never passes; the message then prints -1.
    for (const Case& c : cases) {
        EXPECT_EQ(capserver::ClientConnection::IsWholeWriterRecord(c.head, c.body), c.whole)
            << "type " << (c.head.empty() ? -1 : c.head[0]) << " head " << c.head.size();
    }
    // Here the length word matches the body, yet the body exceeds kAudioBlockBytes by 4, so an
    // audio record longer than one block is refused.
    std::vector<uint8_t> tooLong(common::frame_stream::kAudioBlockBytes + 4);
    uint8_t audioHead[5] = {0x0A};
    platform::WriteLe32(audioHead + 1, static_cast<uint32_t>(tooLong.size()));
    EXPECT_FALSE(capserver::ClientConnection::IsWholeWriterRecord(audioHead, tooLong));
}

TEST(ClientConnectionTest, DetachedConnectionWritesNothing) {
    PairedClient a;
    auto connection = ComPtr<capserver::ClientConnection>::Attach(new capserver::ClientConnection(a.client));
    EXPECT_TRUE(connection->IsOpen());
    const uint8_t end = 0x03;
    // While attached, a one-byte 0x03 record with an empty body is written. After Detach the same
    // call returns false and IsOpen reports the change.
    EXPECT_TRUE(connection->WriteRecord({&end, 1}, {}));
    connection->Detach();
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_FALSE(connection->WriteRecord({&end, 1}, {}));
}

// ---- through the data server -----------------------------------------------

class CameraServerTest : public CameraTest {
protected:
    // BuildGraph must succeed before the processor is added as a receiver. Port "0" is passed to
    // Start, and the port actually bound is read back from LocalPorts for the clients.
    void StartServer() {
        ASSERT_EQ(processor_.BuildGraph(), 0);
        server_.AddReceiver(&processor_);
        ASSERT_TRUE(server_.Start("0"));
        port_ = server_.LocalPorts().at(0);
    }
    // The server stops before the base TearDown uninstalls the enumerator and resets the probe, so
    // nothing the server still runs reaches them afterwards.
    void TearDown() override {
        server_.Stop();
        CameraTest::TearDown();
    }

    // The serial number in the writer's greeting (a 4-byte audio block).
    static std::optional<uint32_t> Greeting(LoopbackClient& client) {
        // Nine bytes: type 0x0A, a little-endian length that must be 4, then the little-endian
        // serial. A short read, or any other type or length, gives nullopt, and that fails the
        // comparison with a serial.
        const std::vector<uint8_t> bytes = client.Read(9);
        if (bytes.size() != 9 || bytes[0] != 0x0A || platform::ReadLe32(&bytes[1]) != 4) return std::nullopt;
        return platform::ReadLe32(&bytes[5]);
    }

    // Declared before server_, so it is destroyed after the server, which holds its address
    // through AddReceiver.
    VCapProcessor processor_;
    capserver::DataServer server_{capserver::DataServer::Options{}};
    uint16_t port_ = 0;
};

TEST_F(CameraServerTest, EachClientGoesToTheWriterOnceAfterItsAck) {
    AddCamera();
    RegisterWriter();
    StartServer();
    LoopbackClient first(port_), second(port_);
    // 0x01 registers the client; its one-byte answer 0x06 comes before the writer's greeting.
    first.Send(0x01);
    EXPECT_EQ(first.Read(1), std::vector<uint8_t>{0x06});
    // Serials count in registration order: the first client gets 1 and the second gets 2.
    EXPECT_EQ(Greeting(first), 1u);
    second.Send(0x01);
    EXPECT_EQ(second.Read(1), std::vector<uint8_t>{0x06});
    EXPECT_EQ(Greeting(second), 2u);
    // A second Register is answered, and nothing more: the keep-alive's
    // answer comes next, not another greeting.
    first.Send(0x01);
    EXPECT_EQ(first.Read(1), std::vector<uint8_t>{0x06});
    // Had the repeated register produced a second greeting, this read would see its 0x0A instead
    // of the keep-alive's 0x07 answer.
    first.Send(0x08);
    EXPECT_EQ(first.Read(1), std::vector<uint8_t>{0x07});
    EXPECT_EQ(probe_->Events(), (std::vector<std::string>{"Add", "Add"}));
}

TEST_F(CameraServerTest, CameraRecordsReachTheClientWhole) {
    AddCamera();
    RegisterWriter();
    StartServer();
    LoopbackClient client(port_);
    client.Send(0x01);
    ASSERT_EQ(client.Read(1), std::vector<uint8_t>{0x06});
    // 0x05 is what runs the graph, as the Run in the writer's final log shows.
    client.Send(0x05);
    common::SocketStreamSource source(client.fd());
    common::ProtocolReader reader(source);
    int cameraFrames = 0, audioBlocks = 0;
    // The greeting counts as the first audio block, so three blocks mean the greeting and two of
    // the writer's. Camera frames carry 160 by 120 rectangles and 64-byte payloads.
    while (cameraFrames < 6 || audioBlocks < 3) {
        common::FrameMessage message;
        ASSERT_EQ(reader.Next(message), common::ProtocolReader::Status::Message);
        if (message.type == common::ServerMessage::CameraFrame) {
            EXPECT_EQ(message.rect, (common::Rect{0, 0, 160, 120}));
            EXPECT_EQ(message.payload.size(), 64u);
            ++cameraFrames;
        } else if (message.type == common::ServerMessage::AudioBlock) {
            // The greeting first, then the writer's half-second blocks.
            EXPECT_EQ(message.payload.size(), audioBlocks == 0 ? 4u : 88200u);
            ++audioBlocks;
        }
    }
    // Stop closes this client's stream (after what was posted before it).
    client.Send(0x03);
    common::FrameMessage message;
    common::ProtocolReader::Status status;
    // Reading to the end shows that no screen frame reached this client before its stream closed.
    while ((status = reader.Next(message)) == common::ProtocolReader::Status::Message) {
        EXPECT_NE(message.type, common::ServerMessage::ScreenFrame);
    }
    EXPECT_EQ(status, common::ProtocolReader::Status::Closed);
    server_.Stop();  // the Stop's broadcast has run to its end
    EXPECT_EQ(probe_->Events(), (std::vector<std::string>{"Add", "Run", "Stop"}));
}

}  // namespace
