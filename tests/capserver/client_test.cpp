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

Client::Body BodyOf(size_t size, uint8_t first) {
    auto body = std::make_shared<std::vector<uint8_t>>(size);
    std::iota(body->begin(), body->end(), first);
    return body;
}

TEST(Client, PostedRecordsLeaveInOrderThenTheEndOfTheStream) {
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "pair");
    const uint8_t head1[] = {0x02, 1};
    const uint8_t head2[] = {0x02, 2};
    ASSERT_TRUE(client->Post(head1, BodyOf(100000, 7)));
    ASSERT_TRUE(client->Post(head2, nullptr));
    client->ShutdownSend();
    EXPECT_FALSE(client->Post(head1, nullptr));  // closed for sending
    const uint8_t late = 0x07;
    EXPECT_FALSE(client->Send({&late, 1}));

    std::vector<uint8_t> expected(head1, head1 + 2);
    const auto body = BodyOf(100000, 7);
    expected.insert(expected.end(), body->begin(), body->end());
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

TEST(Client, StalledPeerIsDroppedAtTheDeadline) {
    platform::DebugCapture log;
    Pair pair;
    auto client = std::make_shared<Client>(pair.serverFd, "stalled", std::chrono::milliseconds(50));
    const uint8_t head[] = {0x02};
    // Far more than the pair's buffers hold; the peer reads nothing.
    for (int i = 0; i < 16; ++i) client->Post(head, BodyOf(1 << 20, 0));
    client->WaitUntilFlushed();
    EXPECT_TRUE(client->IsDropped());
    EXPECT_TRUE(log.Contains("send timed out, client stalled dropped"));
    EXPECT_FALSE(client->Post(head, nullptr));
    // The peer gets what fitted and then the end of the stream.
    const auto received = pair.ReadToEnd();
    EXPECT_LT(received.size(), 16u * ((1 << 20) + 1));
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
    EXPECT_FALSE(client->Post(head, nullptr));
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
            const auto body = std::make_shared<std::vector<uint8_t>>(kBody, w);
            const uint8_t post[] = {'P', w};
            const uint8_t send[] = {'S', w};
            for (int i = 0; i < kPerWriter; ++i) {
                EXPECT_TRUE(client->Post(post, body));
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
