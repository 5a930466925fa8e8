// Wave input on ALSA's null capture device (always there, reading silence)
// and on a device that does not exist: the calls' results and failure
// texts, and the message thread's life, stepped through its 10 ms sleeps
// (and held where it leaves its loop).

#include "platform/audio/wave_in_cap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/stepped_time.h"

namespace {

using platform::WaveInCap;
using platform::com::E_FAIL;
using platform::com::S_OK;

constexpr uint32_t kGuardMs = 20000;

struct Reports {
    std::mutex mutex;
    std::vector<std::string> texts;

    WaveInCap::Report Sink() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex);
            texts.push_back(text);
        };
    }
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex);
        return texts;
    }
};

class WaveInCapThreadTest : public ::testing::TestWithParam<bool> {};

// The thread idles from Open, records once started, idles while paused,
// and ends within the step in which Stop clears running; a Start after the
// Stop brings it back.
TEST_P(WaveInCapThreadTest, ThreadRunsFromOpenAndEndsWithinItsStepAfterStop) {
    const bool pausedAtStop = GetParam();
    testsupport::SteppedTime time(0);
    Reports reports;
    WaveInCap capture({.device = "null", .report = reports.Sink()});
    ASSERT_EQ(capture.Open(3), S_OK);
    EXPECT_EQ(capture.DeviceNumber(), 3);
    time.WaitParked();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(capture.Start(), S_OK);
        time.Step();
        time.Step();
        if (pausedAtStop) {
            EXPECT_EQ(capture.Pause(), S_OK);
            time.Step();
        }
        EXPECT_FALSE(capture.WaitForThreadEnd(0));
        EXPECT_EQ(capture.Stop(), S_OK);
        time.Release();
        EXPECT_TRUE(capture.WaitForThreadEnd(kGuardMs));
    }
    EXPECT_EQ(capture.Close(), S_OK);
    EXPECT_TRUE(reports.Texts().empty()) << ::testing::PrintToString(reports.Texts());
}

INSTANTIATE_TEST_SUITE_P(Stop, WaveInCapThreadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WhilePaused" : "WhileRecording"; });

// Holds the message thread, once armed, where it has left its loop and not
// yet decided to end.
class LeavingGate {
public:
    void Arm() {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    // The thread's hook.
    void Pass() {
        std::unique_lock lock(mutex_);
        if (!armed_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !armed_; });
    }
    bool WaitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return held_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        armed_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool held_ = false;
};

// Stepped time that counts the sleeps begun.
class CountedTime : public testsupport::SteppedTime {
public:
    CountedTime() : SteppedTime(0) {}
    uint64_t SleepsBegun() const { return begun_.load(); }

protected:
    void Sleeping() override { ++begun_; }

private:
    std::atomic<uint64_t> begun_{0};
};

// Start right after Stop, while the old thread has left its loop but not
// yet ended: once Start has returned a thread runs (here the old one
// carries on) instead of none.
TEST(WaveInCapTest, StartWhileTheStoppedThreadIsOnItsWayOutLeavesOneRunning) {
    CountedTime time;
    LeavingGate gate;
    Reports reports;
    WaveInCap capture({.device = "null", .report = reports.Sink(), .threadLeaving = [&] { gate.Pass(); }});
    ASSERT_EQ(capture.Open(0), S_OK);
    ASSERT_EQ(capture.Start(), S_OK);
    time.Step();

    gate.Arm();
    ASSERT_EQ(capture.Stop(), S_OK);
    time.Release();
    ASSERT_TRUE(gate.WaitHeld());
    ASSERT_EQ(capture.Start(), S_OK);
    const uint64_t sleeps = time.SleepsBegun();
    gate.Open();

    // The thread either goes on to its next sleep or ends.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (time.SleepsBegun() == sleeps && !capture.WaitForThreadEnd(0) &&
           std::chrono::steady_clock::now() < guard) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(capture.WaitForThreadEnd(0)) << "Start left no thread running";
    EXPECT_GT(time.SleepsBegun(), sleeps);

    EXPECT_EQ(capture.Stop(), S_OK);
    time.FreeRun();
    EXPECT_TRUE(capture.WaitForThreadEnd(kGuardMs));
    EXPECT_EQ(capture.Close(), S_OK);
    EXPECT_TRUE(reports.Texts().empty()) << ::testing::PrintToString(reports.Texts());
}

TEST(WaveInCapTest, EveryCallOnADeviceThatDoesNotOpenFailsWithItsText) {
    Reports reports;
    WaveInCap capture({.device = "kvd_no_such_device", .report = reports.Sink()});
    EXPECT_EQ(capture.Open(0), E_FAIL);
    EXPECT_TRUE(capture.WaitForThreadEnd(0));  // no thread is left behind
    EXPECT_EQ(capture.Start(), E_FAIL);
    EXPECT_EQ(capture.Pause(), S_OK);
    EXPECT_EQ(capture.Stop(), E_FAIL);
    EXPECT_EQ(capture.Close(), E_FAIL);
    // 2: no such device; 5: no device to call.
    EXPECT_EQ(reports.Texts(), (std::vector<std::string>{"waveInOpen failed 2 !", "waveInStart failed 5!",
                                                          "waveInStop failed 5!", "waveinClose Failed!"}));
}

// The null device fills a buffer at once, so the thread must not read
// between Start and Close: it is parked from Open on, and paused again
// before it is let go, it leaves without reading.
TEST(WaveInCapTest, CloseBeforeStopFailsWhileTheBufferIsQueued) {
    testsupport::SteppedTime time(0);
    Reports reports;
    WaveInCap capture({.device = "null", .report = reports.Sink()});
    ASSERT_EQ(capture.Open(0), S_OK);
    time.WaitParked();
    ASSERT_EQ(capture.Start(), S_OK);
    ASSERT_EQ(capture.Pause(), S_OK);
    time.FreeRun();
    EXPECT_EQ(capture.Close(), E_FAIL);
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{"waveinClose Failed!"});
    EXPECT_EQ(capture.Stop(), S_OK);
    EXPECT_EQ(capture.Close(), S_OK);
}

}  // namespace
