/*
 * Tests the data server over loopback. Each test starts a server on port "0", connects
 * LoopbackClients, and checks two things: the bytes answered on the wire, and the broadcasts a
 * RecordingReceiver logs (join, start, pause, stop, gone). The fixture serves most tests. Tests
 * that need a taken port, a connection cap or a descriptor limit build their own DataServer.
 * Broadcasts run on the server's connection threads, so checks wait for counts with WaitFor or
 * SpinUntil before reading the log.
 */
#include "capserver/data_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capserver/client.h"
#include "platform/base/debug_output.h"
#include "tests/capserver/loopback.h"

namespace {

using capserver::DataServer;
using capserver_test::LoopbackClient;
using capserver_test::RecordingReceiver;

// Each test gets a started server with the fixture's receiver added. TearDown ends that server
// while the receiver is still alive.
class DataServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<DataServer>(DataServer::Options{});
        server_->AddReceiver(&receiver_);
        ASSERT_TRUE(server_->Start("0"));
        // Port "0" lets the system pick a port. Exactly one listening socket is expected, and
        // every client connects to its port.
        ASSERT_EQ(server_->LocalPorts().size(), 1u);
        port_ = server_->LocalPorts()[0];
    }
    void TearDown() override { server_.reset(); }

    // A client that has registered and read its Ack.
    std::unique_ptr<LoopbackClient> Registered(size_t joinsBefore) {
        auto client = std::make_unique<LoopbackClient>(port_);
        EXPECT_TRUE(client->connected());
        client->Send(0x01);
        EXPECT_EQ(client->Read(1), std::vector<uint8_t>{0x06});
        // `joinsBefore` is the number of joins already logged, so this waits for this client's own
        // join. The Ack is read before that wait.
        EXPECT_TRUE(receiver_.WaitFor(common::MSG_CLIENT_JOIN, joinsBefore + 1));
        return client;
    }

    RecordingReceiver receiver_;
    std::unique_ptr<DataServer> server_;
    uint16_t port_ = 0;
};

// `answer` is every byte a registered client reads back up to the end of the stream. `broadcast`
// is the one kind logged between join and gone, if any.
struct Expected {
    std::vector<uint8_t> answer;
    std::optional<int> broadcast;
};

// The command table, for a connection that has registered.
Expected ForRegistered(uint8_t command) {
    // A byte outside this table gets no answer and no broadcast. 0x08 is answered with 0x07
    // whether or not the client has registered.
    switch (command) {
    case 0x01: return {{0x06}, std::nullopt};  // a repeated Register adds nothing
    case 0x03: return {{}, common::MSG_CLIENT_STOP};
    case 0x04: return {{}, common::MSG_CLIENT_PAUSE};
    case 0x05: return {{}, common::MSG_CLIENT_START};
    case 0x08: return {{0x07}, std::nullopt};
    default: return {{}, std::nullopt};
    }
}

TEST_F(DataServerTest, CommandTableByteForByte) {
    // Every earlier round logs one join and one gone, so `value` equals the number of joins logged
    // before this round; that is what Registered waits past.
    for (int value = 0; value < 256; ++value) {
        const uint8_t command = static_cast<uint8_t>(value);
        SCOPED_TRACE(value);
        const size_t before = receiver_.Entries().size();
        auto client = Registered(static_cast<size_t>(value));
        // The `p1` of this client's join names the server-side client. Every later entry of the
        // round must carry the same pointer.
        void* const self = receiver_.Entries().back().p1;
        // The command, then the end of the stream: the server acts on the
        // command, answers, and ends the connection with a goodbye.
        client->Send(command);
        client->ShutdownSend();
        // After the Ack, only the command's answer arrives: empty for 0x03, 0x04, 0x05 and unknown
        // bytes.
        EXPECT_EQ(client->ReadToEnd(), ForRegistered(command).answer);
        // Waiting for this round's gone makes sure all of its entries are logged before they are
        // counted.
        ASSERT_TRUE(receiver_.WaitFor(common::MSG_CLIENT_GONE, static_cast<size_t>(value) + 1));
        std::vector<int> expected{common::MSG_CLIENT_JOIN};
        if (const auto kind = ForRegistered(command).broadcast) expected.push_back(*kind);
        expected.push_back(common::MSG_CLIENT_GONE);
        const auto entries = receiver_.Entries();
        // The round adds exactly its expected entries. For 0x05 that is three entries: JOIN,
        // START, GONE.
        ASSERT_EQ(entries.size(), before + expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[before + i].kind, expected[i]);
            EXPECT_EQ(entries[before + i].p1, self);  // every broadcast names the one client
        }
    }
}

TEST_F(DataServerTest, UnregisteredConnectionIsAnsweredButNeverBroadcast) {
    // 0x00 and 0xFF stand for bytes the table does not know. Before registering, only 0x08 gets an
    // answer.
    for (uint8_t command : {0x03, 0x04, 0x05, 0x08, 0x00, 0xFF}) {
        SCOPED_TRACE(int{command});
        LoopbackClient client(port_);
        client.Send(command);
        client.ShutdownSend();
        EXPECT_EQ(client.ReadToEnd(), command == 0x08 ? std::vector<uint8_t>{0x07} : std::vector<uint8_t>{});
    }
    // No join and no gone either: connections that never register leave no entry at all.
    EXPECT_TRUE(receiver_.Entries().empty());
}

TEST_F(DataServerTest, AnswerIsOnTheWireBeforeTheJoinBroadcast) {
    LoopbackClient client(port_);
    std::vector<uint8_t> seenAtJoin;
    // The hook runs on the connection thread inside the join broadcast, so a read that succeeds
    // here shows the Ack was sent first.
    receiver_.onMessage = [&](int kind, void*) {
        if (kind != common::MSG_CLIENT_JOIN) return;
        // Inside the broadcast: the Ack must already be readable.
        seenAtJoin = client.Read(1, 5000);
    };
    client.Send(0x01);
    ASSERT_TRUE(receiver_.WaitFor(common::MSG_CLIENT_JOIN, 1));
    EXPECT_EQ(seenAtJoin, std::vector<uint8_t>{0x06});
}

// Both bytes arrive in one read, yet only the Register is acted on. So there is no START entry,
// and nothing but the Ack arrives before the end of the stream.
TEST_F(DataServerTest, RegisterAndStartInOneReadIsRegisterOnly) {
    LoopbackClient client(port_);
    const uint8_t both[] = {0x01, 0x05};
    client.Send(both);
    EXPECT_EQ(client.Read(1), std::vector<uint8_t>{0x06});
    client.ShutdownSend();
    EXPECT_TRUE(client.ReadToEnd().empty());
    ASSERT_TRUE(receiver_.WaitFor(common::MSG_CLIENT_GONE, 1));
    EXPECT_EQ(receiver_.Kinds(), (std::vector<int>{common::MSG_CLIENT_JOIN, common::MSG_CLIENT_GONE}));
}

TEST_F(DataServerTest, StopEndsEveryConnectionWithAGoodbye) {
    auto first = Registered(0);
    auto second = Registered(1);
    LoopbackClient unregistered(port_);
    unregistered.Send(0x08);
    ASSERT_EQ(unregistered.Read(1), std::vector<uint8_t>{0x07});  // accepted and served
    // Once Stop has returned, the connection count is already 0. The gone broadcasts are then
    // checked without waiting.
    server_->Stop();
    EXPECT_EQ(server_->ConnectionCount(), 0u);
    // Only the two registered clients are broadcast as gone; the unregistered connection, though
    // it was served, is not.
    EXPECT_TRUE(receiver_.WaitFor(common::MSG_CLIENT_GONE, 2, 0));
    EXPECT_TRUE(first->AtEnd());
    EXPECT_TRUE(second->AtEnd());
    EXPECT_TRUE(unregistered.AtEnd());
    // Nothing listens any more.
    LoopbackClient late(port_);
    // The listening socket is closed too, so a new connection is refused.
    EXPECT_FALSE(late.connected());
}

// A client that closes its sending side and then resets the connection
// before the server gets to shut its own side down: the shutdown fails
// (the connection is gone) and says so in the log; the connection ends
// as after any close.
TEST_F(DataServerTest, FailedShutdownAfterTheClientsCloseIsLogged) {
    platform::DebugCapture log;
    std::mutex mutex;
    std::condition_variable changed;
    int serverSocket = -1;
    bool release = false;
    // The connection thread is held inside the join broadcast. This keeps the server from shutting
    // its side down until the client has reset the connection.
    receiver_.onMessage = [&](int kind, void* p1) {
        if (kind != common::MSG_CLIENT_JOIN) return;
        // The connection thread waits here, inside the Register's broadcast.
        std::unique_lock lock(mutex);
        // `p1` is the server's Client; its socket is polled below for the TCP state.
        serverSocket = static_cast<capserver::Client*>(p1)->Socket();
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    auto client = std::make_unique<LoopbackClient>(port_);
    client->Send(0x01);
    ASSERT_EQ(client->Read(1), std::vector<uint8_t>{0x06});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(capserver_test::kGuardMs),
                                     [&] { return serverSocket >= 0; }));
    }
    // The end of the client's stream, then a reset.
    client->ShutdownSend();
    // With linger on and a time of 0, closing sends a reset instead of an orderly close.
    const linger abort{1, 0};
    ASSERT_EQ(::setsockopt(client->fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    client.reset();
    // The thread is released only once the server's socket has seen the reset. Its shutdown then
    // meets a gone connection and fails with ENOTCONN.
    EXPECT_TRUE(capserver_test::SpinUntil([&] {
        tcp_info info{};
        socklen_t length = sizeof info;
        return ::getsockopt(serverSocket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_CLOSE;
    }));
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    EXPECT_TRUE(capserver_test::SpinUntil([&] { return server_->ConnectionCount() == 0; }));
    EXPECT_TRUE(log.Contains("shutdown failed " + std::to_string(ENOTCONN))) << ::testing::PrintToString(log.Lines());
    // The failed shutdown still ends the connection with a single gone broadcast.
    EXPECT_EQ(receiver_.Kinds(), (std::vector<int>{common::MSG_CLIENT_JOIN, common::MSG_CLIENT_GONE}));
}

TEST(DataServer, PortAlreadyTakenFailsWithTheLogLine) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 takes a free port from the system. getsockname reads the port back, and
    // the listening holder keeps it taken.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    platform::DebugCapture log;
    DataServer server(DataServer::Options{});
    EXPECT_FALSE(server.Start(port.c_str()));
    EXPECT_TRUE(log.Contains("socket bind failed: " + std::to_string(EADDRINUSE))) << "EADDRINUSE";
    EXPECT_TRUE(server.LocalPorts().empty());
    // What it made is undone: it can start again elsewhere.
    EXPECT_TRUE(server.Start("0"));
    ::close(holder);
}

TEST(DataServer, ConnectionsPastTheCapAreRefused) {
    platform::DebugCapture log;
    DataServer::Options options;
    options.maxConnections = 2;
    DataServer server(options);
    ASSERT_TRUE(server.Start("0"));
    const uint16_t port = server.LocalPorts()[0];
    LoopbackClient first(port), second(port);
    for (LoopbackClient* client : {&first, &second}) {
        // Both connections are served an answer, which shows both were accepted before the third
        // arrives.
        client->Send(0x08);
        ASSERT_EQ(client->Read(1), std::vector<uint8_t>{0x07});  // served
    }
    LoopbackClient third(port);
    // The third connection is closed at once, and the client sees the end of the stream.
    EXPECT_TRUE(third.AtEnd());
    EXPECT_TRUE(log.Contains("Too many connections, refused host 127.0.0.1"));
    first.Send(0x08);
    EXPECT_EQ(first.Read(1), std::vector<uint8_t>{0x07});  // the others are untouched
}

TEST(DataServer, AcceptSurvivesRunningOutOfDescriptors) {
    platform::DebugCapture log;
    DataServer server(DataServer::Options{});
    ASSERT_TRUE(server.Start("0"));
    const uint16_t port = server.LocalPorts()[0];

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The client's socket is made first, then no further descriptor may
    // be made, then the client connects: the server's accept fails for
    // lack of a descriptor.
    const int socketFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socketFd, 0);
    // dup returns the lowest free descriptor, so every descriptor below `next` is in use. With the
    // soft limit set to `next`, no new descriptor can be made (EMFILE).
    const int next = ::dup(0);
    ASSERT_GT(next, socketFd);
    ::close(next);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The client reuses the socket made before the limit, so connecting needs no new descriptor;
    // only the server's accept does.
    auto client = std::make_unique<LoopbackClient>(socketFd, port);
    ASSERT_TRUE(client->connected());
    const std::string line = "accept failed" + std::to_string(EMFILE);
    EXPECT_TRUE(capserver_test::SpinUntil([&] { return log.Contains(line); }));
    // Once the limit is restored, the accept thread's retry can make the descriptor it lacked.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The accept thread tries again and serves the waiting client.
    client->Send(0x08);
    EXPECT_EQ(client->Read(1), std::vector<uint8_t>{0x07});
}

}  // namespace
