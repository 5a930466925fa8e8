/*
 * Routes TickCount and SleepMs through atomic pointers to an installed TickSource or Sleeper,
 * falling back to a function-local RealTime built on steady_clock. FakeTime serves as both from
 * one atomic counter. ScopedFakeTime installs it as both on construction and clears both on
 * destruction.
 */
#include "platform/base/tick.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class RealTime : public TickSource, public Sleeper {
public:
    uint32_t Now() override {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        // The cast keeps the low 32 bits of the millisecond count, so the tick wraps about every
        // 49.7 days.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

RealTime& Real() {
    static RealTime real;
    return real;
}

std::atomic<TickSource*> g_tick{nullptr};
std::atomic<Sleeper*> g_sleeper{nullptr};

}  // namespace

uint32_t TickCount() {
    TickSource* source = g_tick.load(std::memory_order_acquire);
    return source ? source->Now() : Real().Now();
}

void SleepMs(uint32_t ms) {
    Sleeper* sleeper = g_sleeper.load(std::memory_order_acquire);
    if (sleeper) {
        sleeper->Sleep(ms);
    } else {
        Real().Sleep(ms);
    }
}

void InstallTickSource(TickSource* source) { g_tick.store(source, std::memory_order_release); }
void InstallSleeper(Sleeper* sleeper) { g_sleeper.store(sleeper, std::memory_order_release); }

void FakeTime::Sleep(uint32_t ms) {
    // The fake clock moves by exactly ms and the call is counted, so a loop that sleeps until a
    // deadline ends without real waiting.
    now_.fetch_add(ms);
    sleeps_.fetch_add(1);
    // Let other threads run, as a real sleep would.
    std::this_thread::yield();
}

void FakeTime::Advance(uint32_t ms) { now_.fetch_add(ms); }
void FakeTime::Set(uint32_t now) { now_.store(now); }

ScopedFakeTime::ScopedFakeTime(uint32_t start) : time_(start) {
    InstallTickSource(&time_);
    InstallSleeper(&time_);
}

// Both are cleared to nullptr, so the real clock and sleeper serve afterwards, whatever was
// installed before the guard.
ScopedFakeTime::~ScopedFakeTime() {
    InstallTickSource(nullptr);
    InstallSleeper(nullptr);
}

}  // namespace platform
