#include "capserver/client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/base/debug_output.h"

namespace {

using capserver::Client;

// A client on one end of a socket pair; the test reads the other end.
struct Pair {
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        serverFd = fds[0];
        peer = fds[1];
    }
    ~Pair() { ::close(peer); }
    std::vector<uint8_t> ReadToEnd() {
        std::vector<uint8_t> all;
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(peer, chunk, sizeof chunk, 0);
            if (got <= 0) return all;
            all.insert(all.end(), chunk, chunk + got);
        }
    }
    int serverFd = -1;
    int peer = -1;
};

std::vector<uint8_t> BytesOf(size_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Posts `bytes` as the body of one record.
bool PostBody(Client& client, std::span<const uint8_t> head, const std::vector<uint8_t>& bytes) {
    Client::Body body(bytes);
    return client.Post(head, body);
}

TEST(Client, PostedRecordsLeaveInOrderThenTheEndOfTheStream) {
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "pair");
    const uint8_t head1[] = {0x02, 1};
    const uint8_t head2[] = {0x02, 2};
    const auto body = BytesOf(100000, 7);
    ASSERT_TRUE(PostBody(*client, head1, body));
    ASSERT_TRUE(client->Send(head2));
    client->ShutdownSend();
    EXPECT_FALSE(client->Send(head1));  // closed for sending
    EXPECT_FALSE(PostBody(*client, head1, body));

    std::vector<uint8_t> expected(head1, head1 + 2);
    expected.insert(expected.end(), body.begin(), body.end());
    expected.insert(expected.end(), head2, head2 + 2);
    EXPECT_EQ(pair.ReadToEnd(), expected);
    EXPECT_FALSE(client->IsDropped());
}

TEST(Client, SocketClosesWhenTheLastHolderLetsGo) {
    Pair pair;
    auto first = std::make_shared<Client>(pair.serverFd, "pair");
    std::shared_ptr<Client> second = first->shared_from_this();
    first.reset();
    const uint8_t byte = 0x06;
    ASSERT_TRUE(second->Send({&byte, 1}));  // still open for the other holder
    uint8_t got = 0;
    ASSERT_EQ(::recv(pair.peer, &got, 1, 0), 1);
    EXPECT_EQ(got, 0x06);
    second.reset();
    EXPECT_EQ(::recv(pair.peer, &got, 1, 0), 0);  // closed: the end of the stream
}

// A peer that reads nothing for a while (a recorder whose disk is busy)
// keeps every record: hundreds of frames wait, then arrive whole and in
// order.
TEST(Client, PeerThatFallsBehindLosesNothing) {
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "slow");
    const auto frame = BytesOf(50000, 3);
    constexpr int kFrames = 300;  // half a minute of frames at 10 a second
    for (int i = 0; i < kFrames; ++i) {
        const uint8_t head[] = {0x02, static_cast<uint8_t>(i)};
        ASSERT_TRUE(PostBody(*client, head, frame)) << i;
    }
    client->ShutdownSend();
    const auto received = pair.ReadToEnd();
    ASSERT_EQ(received.size(), kFrames * (2 + frame.size()));
    for (int i = 0; i < kFrames; ++i) {
        const uint8_t* at = received.data() + i * (2 + frame.size());
        ASSERT_EQ(at[1], static_cast<uint8_t>(i));
        ASSERT_TRUE(std::equal(frame.begin(), frame.end(), at + 2)) << i;
    }
    EXPECT_FALSE(client->IsDropped());
}

struct StallCase {
    const char* name;
    Client::Limits limits;
    const char* logged;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledPeerTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledPeerTest, IsDroppedAtItsLimit) {
    platform::DebugCapture log;
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "stalled", GetParam().limits);
    const uint8_t head[] = {0x02};
    const auto body = BytesOf(1 << 20, 0);
    // Far more than the pair's buffers hold; the peer reads nothing.
    for (int i = 0; i < 16 && !client->IsDropped(); ++i) PostBody(*client, head, body);
    client->WaitUntilFlushed();
    EXPECT_TRUE(client->IsDropped());
    EXPECT_TRUE(log.Contains(GetParam().logged));
    EXPECT_FALSE(client->Send(head));
    // The peer gets what fitted and then the end of the stream.
    const auto received = pair.ReadToEnd();
    EXPECT_LT(received.size(), 16u * ((1 << 20) + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StalledPeerTest,
    ::testing::Values(StallCase{"Deadline", {.sendDeadline = std::chrono::milliseconds(50)},
                                "send timed out, client stalled dropped"},
                      StallCase{"QueuedBytes", {.maxQueuedBytes = 4u << 20}, "send queue full, client stalled dropped"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer sent while a frame is only partly written goes out after the
// whole frame, never inside it: the small socket buffers take a piece of
// each frame at once, and the answer follows on the same thread.
TEST(Client, AnswerNeverLandsInsideAPartlyWrittenFrame) {
    Pair pair;
    const int small = 4096;
    ::setsockopt(pair.serverFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto client = std::make_shared<Client>(pair.serverFd, "pair");
    constexpr int kRounds = 20;
    const uint8_t frameHead[] = {0x02, 0xAA};
    const auto frame = BytesOf(1 << 18, 1);
    std::vector<uint8_t> received;
    std::thread reader([&] { received = pair.ReadToEnd(); });
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(PostBody(*client, frameHead, frame));
        const uint8_t answer = 0x07;
        ASSERT_TRUE(client->Send({&answer, 1}));
    }
    client->ShutdownSend();
    reader.join();
    const size_t record = 2 + frame.size() + 1;
    ASSERT_EQ(received.size(), kRounds * record);
    for (int round = 0; round < kRounds; ++round) {
        const uint8_t* at = received.data() + round * record;
        ASSERT_EQ(at[0], 0x02) << round;
        ASSERT_EQ(at[1], 0xAA) << round;
        for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(at[2 + i], frame[i]) << round << " at " << i;
        ASSERT_EQ(at[record - 1], 0x07) << round;
    }
}

TEST(Client, VanishedPeerCannotRaiseSigpipe) {
    Pair pair;
    auto* previous = ::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test
    auto client = std::make_shared<Client>(pair.serverFd, "gone");
    ::shutdown(pair.peer, SHUT_RDWR);
    const uint8_t byte = 0x06;
    EXPECT_FALSE(client->Send({&byte, 1}));
    EXPECT_TRUE(client->IsDropped());
    const uint8_t head[] = {0x02};
    EXPECT_FALSE(client->Send(head));
    client.reset();
    ::signal(SIGPIPE, previous);
}

TEST(Client, RecordsFromManyWritersNeverInterleave) {
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "pair");
    constexpr int kPerWriter = 50;
    constexpr size_t kBody = 3000;
    std::thread reader([&] {
        const auto all = pair.ReadToEnd();
        // Records: 'P' + writer + 3000 body bytes all equal to the writer,
        // or 'S' + writer (a sent answer).
        size_t at = 0, records = 0;
        while (at < all.size()) {
            ASSERT_LT(at + 1, all.size());
            const uint8_t kind = all[at], writer = all[at + 1];
            at += 2;
            if (kind == 'P') {
                ASSERT_LE(at + kBody, all.size());
                for (size_t i = 0; i < kBody; ++i) ASSERT_EQ(all[at + i], writer);
                at += kBody;
            } else {
                ASSERT_EQ(kind, 'S');
            }
            ++records;
        }
        EXPECT_EQ(records, 3u * kPerWriter * 2);
    });
    std::vector<std::thread> writers;
    for (uint8_t w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            const std::vector<uint8_t> body(kBody, w);
            const uint8_t post[] = {'P', w};
            const uint8_t send[] = {'S', w};
            for (int i = 0; i < kPerWriter; ++i) {
                EXPECT_TRUE(PostBody(*client, post, body));
                EXPECT_TRUE(client->Send(send));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    client->ShutdownSend();
    client->WaitUntilFlushed();
    reader.join();
}

}  // namespace
