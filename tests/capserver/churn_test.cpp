// Clients connect, register, start, pause, stop and vanish while the screen
// thread runs flat out on a changing screen. Every stream must parse into
// whole records and begin, after Register, with the Ack.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "capserver/data_server.h"
#include "capserver/s_cap_processor.h"
#include "platform/base/tick.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/synthetic_screen.h"
#include "tests/capserver/loopback.h"

namespace {

using capserver_test::LoopbackClient;
using capserver_test::Message;

constexpr int kClients = 8;
constexpr int kRounds = 20;

// Counts frames received by all clients; the painter paints one change per
// frame received, so the screen changes only as fast as clients read.
class FramePace {
public:
    void Received() {
        {
            std::lock_guard lock(mutex_);
            ++received_;
        }
        changed_.notify_all();
    }
    // Waits for a frame received after `seen`; false once stopped.
    bool WaitPast(uint64_t& seen) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || received_ > seen; });
        seen = received_;
        return !stop_;
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t received_ = 0;
    bool stop_ = false;
};

// Reads frames until `done` holds for the last two frames' times; false on a
// broken or ended stream. Commands that arrive together count as one, so a
// client sends its next command only once the last one shows in the times:
// each screen loop moves the fake time on, so a running clock's frames
// differ, a paused one's repeat.
template <typename Done>
bool ReadFramesUntil(LoopbackClient& client, FramePace& pace, Done done) {
    uint32_t previous = 0xFFFFFFFF;
    for (int i = 0; i < 10000; ++i) {
        auto messages = client.ReadMessages(1);
        if (messages.size() != 1 || messages[0].type != 0x02) return false;
        pace.Received();
        const uint32_t time = messages[0].record.time;
        if (done(previous, time)) return true;
        previous = time;
    }
    return false;
}

bool Running(uint32_t previous, uint32_t time) { return previous != 0xFFFFFFFF && time > previous; }
bool Frozen(uint32_t previous, uint32_t time) { return time == previous; }

TEST(CapserverChurn, StreamsStayWholeWhileClientsComeAndGo) {
    platform::ScopedFakeTime fakeTime;
    platform::SyntheticScreen screen(64, 48);
    platform::ScopedScreenBackend backend(screen);
    auto processor = std::make_unique<capserver::SCapProcessor>();
    auto server = std::make_unique<capserver::DataServer>(capserver::DataServer::Options{});
    server->AddReceiver(processor.get());
    ASSERT_TRUE(server->Start("0"));
    const uint16_t port = server->LocalPorts()[0];
    ASSERT_EQ(processor->Start(), platform::com::S_OK);

    FramePace pace;
    std::thread painter([&] {
        std::mt19937 random(7);
        uint64_t seen = 0;
        while (pace.WaitPast(seen)) {
            const int32_t x = static_cast<int32_t>(random() % 56), y = static_cast<int32_t>(random() % 40);
            screen.Fill({x, y, x + 8, y + 8}, static_cast<uint8_t>(random()), 0x40, 0x80);
        }
    });

    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            std::mt19937 random(static_cast<uint32_t>(c));
            for (int round = 0; round < kRounds; ++round) {
                LoopbackClient client(port);
                if (!client.connected()) {
                    ++failures;
                    return;
                }
                if (random() % 6 == 0) {  // never registers
                    client.Send(0x08);
                    if (client.Read(1) != std::vector<uint8_t>{0x07}) ++failures;
                    continue;
                }
                client.Send(0x01);
                if (client.Read(1) != std::vector<uint8_t>{0x06}) {
                    ++failures;
                    continue;
                }
                // The first frame is a full one (Register forced it).
                auto first = client.ReadMessages(1);
                if (first.size() != 1 || first[0].record.rect != common::Rect{0, 0, 64, 48}) ++failures;
                pace.Received();
                client.Send(0x05);
                if (!ReadFramesUntil(client, pace, Running)) ++failures;
                switch (random() % 3) {
                case 0: {  // pause, stop, read to the end: whole records only
                    client.Send(0x04);
                    if (!ReadFramesUntil(client, pace, Frozen)) ++failures;
                    client.Send(0x03);
                    capserver_test::StreamParser parser;
                    parser.Feed(client.ReadToEnd());
                    while (parser.Next()) {
                    }
                    if (parser.broken() || parser.pending() != 0) ++failures;
                    break;
                }
                case 1:  // stop and vanish at once
                    client.Send(0x03);
                    break;
                default:  // vanish with frames unread
                    break;
                }
                if (client.broken()) ++failures;
            }
        });
    }
    for (auto& client : clients) client.join();
    pace.Stop();
    painter.join();
    EXPECT_EQ(failures.load(), 0);

    server.reset();
    EXPECT_TRUE(processor->Clients().empty());
    processor.reset();
}

}  // namespace
