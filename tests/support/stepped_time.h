#pragma once
// SteppedTime: a tick source and sleeper for driving a polling thread (the
// player's playback thread, the recorder's capture thread) one pass at a
// time. Every sleep parks the sleeping thread until the test lets
// it go; the sleep then advances the clock by the time asked for. While the
// thread stands parked, the engine's state and the window's pixels are
// those of the end of a pass, so a test reads them without racing the
// thread. FreeRun lets every sleep through at once (as FakeTime does), for
// stopping a run (Stop joins the thread, which must not stay parked) and for
// tests that only wait for outcomes.
//
// Installed for the object's lifetime; it must go after every thread that
// sleeps on it has ended (it lets every sleep through as it goes).

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/tick.h"

namespace testsupport {

class SteppedTime : public platform::TickSource, public platform::Sleeper {
public:
    explicit SteppedTime(uint32_t start) : now_(start) {
        platform::InstallTickSource(this);
        platform::InstallSleeper(this);
    }
    ~SteppedTime() override {
        FreeRun(true);
        platform::InstallTickSource(nullptr);
        platform::InstallSleeper(nullptr);
    }
    SteppedTime(const SteppedTime&) = delete;
    SteppedTime& operator=(const SteppedTime&) = delete;

    uint32_t Now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    void Sleep(uint32_t ms) override {
        Sleeping();
        std::unique_lock lock(mutex_);
        ++parked_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return grants_ > 0 || freeRun_; });
        if (grants_ > 0) --grants_;
        --parked_;
        now_ += ms;
        changed_.notify_all();
    }

    // Waits until a thread stands parked in a sleep.
    void WaitParked() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return parked_ > 0 && grants_ == 0; });
    }

    // Lets the parked thread finish its sleep and run one pass, and waits
    // until it parks again.
    void Step() {
        WaitParked();
        std::unique_lock lock(mutex_);
        ++grants_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return grants_ == 0 && parked_ > 0; });
    }

    // Steps until the clock reads at least `tick`.
    void StepTo(uint32_t tick) {
        while (static_cast<int32_t>(Now() - tick) < 0) Step();
    }

    // Lets the parked thread go without waiting for it to park again (its
    // run is about to end).
    void Release() {
        WaitParked();
        std::lock_guard lock(mutex_);
        ++grants_;
        changed_.notify_all();
    }

    // free: every sleep passes at once; else sleeps park again.
    void FreeRun(bool free = true) {
        std::lock_guard lock(mutex_);
        freeRun_ = free;
        changed_.notify_all();
    }

    // Lets every sleep through until the clock reads at least `tick`, then
    // waits until the thread parks again.
    void RunFreeUntil(uint32_t tick) {
        std::unique_lock lock(mutex_);
        freeRun_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return static_cast<int32_t>(now_ - tick) >= 0; });
        freeRun_ = false;
        changed_.wait(lock, [&] { return parked_ > 0; });
    }

    // Moves the clock without any sleep (time that passes on the
    // user-interface thread).
    void Advance(uint32_t ms) {
        std::lock_guard lock(mutex_);
        now_ += ms;
    }

protected:
    // Called on the sleeping thread as each sleep begins.
    virtual void Sleeping() {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t now_;
    int parked_ = 0;
    int grants_ = 0;
    bool freeRun_ = false;
};

}  // namespace testsupport
