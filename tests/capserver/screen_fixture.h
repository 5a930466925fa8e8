#pragma once
// A capture server on loopback over a synthetic screen, with time that only
// moves when the screen thread sleeps, and a screen thread that runs one
// loop at a time when the test says so.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "capserver/data_server.h"
#include "capserver/s_cap_processor.h"
#include "common/jpeg_lib.h"
#include "platform/base/tick.h"
#include "platform/screen/screen_backend.h"
#include "platform/screen/synthetic_screen.h"
#include "tests/capserver/loopback.h"

namespace capserver_test {

// The sleeper of the screen thread ("orv-screen"): each pause of its loop
// advances the fake time by the time asked for and then waits until the
// test lets it go on. Other sleeps, such as a log writer's wait for its
// file lock, neither wait nor move time.
class SteppedSleeper : public platform::Sleeper {
public:
    static constexpr uint32_t kLoopPauseMs = 1000 / capserver::SCapProcessor::kFps;

    explicit SteppedSleeper(platform::FakeTime& time);
    ~SteppedSleeper() override;

    void Sleep(uint32_t ms) override;
    // Waits until the screen thread has entered `count` sleeps in all.
    bool WaitParked(uint64_t count);
    // Lets the parked screen thread run one loop and waits until it sleeps
    // again (its frame, if any, has been handed to the clients' writers).
    bool Step();
    // Lets every sleep pass from now on (for tear-down).
    void Open();
    uint64_t Parked() const;

private:
    platform::FakeTime& time_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t entered_ = 0;
    uint64_t permits_ = 0;
    bool open_ = false;
};

// An encoder that writes `size` bytes of a known pattern (0 fails).
class PatternEncoder : public common::JpegLib {
public:
    explicit PatternEncoder(std::atomic<int>& size) : JpegLib(80, 24), size_(size) {}
    int Encode(const common::Rect& rect, const uint8_t* pixels, uint8_t* out, size_t outCapacity,
               bool padRows) override;
    int Decode(const common::Rect&, uint8_t*, size_t, const uint8_t*, size_t) override { return kBadJpeg; }
    static uint8_t PatternAt(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

private:
    std::atomic<int>& size_;
};

// A grabber whose every result the test sets: "nothing", or a change of
// `rect` (of `fullRect` when the grab is forced, as a forced grab takes the
// whole screen); it records each grab's forceFull and runs `duringGrab`
// (once) inside the grab.
class ScriptedGrabber : public common::CapBase {
public:
    struct Script {
        std::mutex mutex;
        int32_t result = common::kGrabNothing;
        common::Rect rect;
        common::Rect fullRect;
        std::vector<bool> forced;
        std::function<void()> duringGrab;
    };
    explicit ScriptedGrabber(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    void SetConfig(common::ScrCapConfig) override {}
    int32_t Grab(common::Rect* rect, uint8_t* out, bool forceFull) override;

private:
    std::shared_ptr<Script> script_;
};

class ScreenServerTest : public ::testing::Test {
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;
    static constexpr uint32_t kStartTick = 50000;

protected:

    ScreenServerTest();
    ~ScreenServerTest() override;

    // Starts server and processor; the screen thread parks after its first
    // loop. `options` may set a grabber or an encoder.
    void StartServer(capserver::SCapProcessor::Options options = {});
    // A client that has registered and whose entry the processor holds.
    std::unique_ptr<LoopbackClient> Register();
    // Sends a command of a registered client and waits until the processor
    // has acted on it (the clock state of the client's entry).
    void Command(LoopbackClient& client, uint8_t command, size_t entryIndex);
    // The processor's entry count reaches `count`.
    bool WaitForEntries(size_t count);
    // Paints a rectangle of the synthetic screen (a new colour each time).
    void Paint(const common::Rect& rect);

    platform::ScopedFakeTime fakeTime_{kStartTick};
    SteppedSleeper sleeper_{fakeTime_.time()};
    platform::SyntheticScreen screen_{kWidth, kHeight};
    platform::ScopedScreenBackend backend_{screen_};
    std::unique_ptr<capserver::SCapProcessor> processor_;
    std::unique_ptr<capserver::DataServer> server_;
    uint16_t port_ = 0;
    uint8_t colour_ = 10;
};

}  // namespace capserver_test
