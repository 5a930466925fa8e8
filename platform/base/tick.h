#pragma once
// The process-wide millisecond tick (the 32-bit, wrapping clock the system's
// timers read) and sleeper. Both are installable, so that tests drive time
// instead of waiting for it to pass.

#include <atomic>
#include <cstdint>

namespace platform {

class TickSource {
public:
    virtual ~TickSource() = default;
    // Milliseconds since an arbitrary origin; wraps after 2^32.
    virtual uint32_t Now() = 0;
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(uint32_t ms) = 0;
};

// The installed tick source and sleeper (the real ones by default).
uint32_t TickCount();
void SleepMs(uint32_t ms);

// Installs a replacement (nullptr restores the real one). The caller keeps
// ownership and must uninstall it before destroying it.
void InstallTickSource(TickSource* source);
void InstallSleeper(Sleeper* sleeper);

// Time that only moves when told to. Sleep advances the clock by the time
// asked for, so code that sleeps in a loop runs at once in tests.
class FakeTime : public TickSource, public Sleeper {
public:
    explicit FakeTime(uint32_t start = 0) : now_(start) {}
    uint32_t Now() override { return now_.load(); }
    void Sleep(uint32_t ms) override;
    void Advance(uint32_t ms);
    void Set(uint32_t now);
    // Number of Sleep calls so far.
    uint64_t SleepCalls() const { return sleeps_.load(); }

private:
    std::atomic<uint32_t> now_;
    std::atomic<uint64_t> sleeps_{0};
};

// Installs a FakeTime for the lifetime of the guard.
class ScopedFakeTime {
public:
    explicit ScopedFakeTime(uint32_t start = 0);
    ~ScopedFakeTime();
    ScopedFakeTime(const ScopedFakeTime&) = delete;
    ScopedFakeTime& operator=(const ScopedFakeTime&) = delete;
    FakeTime& time() { return time_; }

private:
    FakeTime time_;
};

}  // namespace platform
