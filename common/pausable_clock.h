#pragma once
// PausableClock: recording time in milliseconds over the process tick
// (platform::TickCount, 32 bits, wrapping). Time spent paused is not counted,
// so frames stamped with it lie on a timeline from which every pause is cut.
//
// All arithmetic on ticks and milliseconds is 32-bit unsigned and wraps: a
// difference between two ticks is right while they lie less than 2^32 ms
// (about 49.7 days) apart.
//
// Thread safety: every operation takes the clock's own lock, so one thread
// may start, pause and stop the clock while others read its time.

#include <cstdint>
#include <mutex>

namespace common {

enum class ClockState : int32_t {
    Running = 0,     // the clock counts
    Paused = 1,      // frozen at the value of the last Time call
    NotStarted = 2,  // constructed and never started
    Stopped = 3,     // stopped; its counters are cleared
};

class PausableClock {
public:
    // The period (seconds) is what PeriodElapsed measures in. Constant
    // initialisation, so a global clock is usable from any static initialiser.
    explicit constexpr PausableClock(int32_t periodSeconds) : periodSeconds_(periodSeconds) {}
    PausableClock(const PausableClock&) = delete;
    PausableClock& operator=(const PausableClock&) = delete;

    // Starts counting, or resumes after a pause where the clock stood. From
    // NotStarted or Stopped it counts from 0. Does nothing while running.
    void Start();
    // Running -> Paused, Paused -> Running; nothing in NotStarted or Stopped.
    // Pausing does not bring the time up to date: a paused clock shows the
    // value of the last Time call made before the pause.
    void PauseToggle();
    // Stopped, counters cleared; the next PeriodElapsed reports true again.
    void Stop();
    // Milliseconds counted so far. 0 before the first start and after Stop;
    // while paused the frozen value. The only operation that advances time.
    uint32_t Time();
    ClockState State() const;
    // True on the first call (after construction or Stop), then once each
    // time Time reaches a new whole multiple of the period. A period of 0 or
    // less never elapses after that first call.
    bool PeriodElapsed();
    void SetPeriod(int32_t seconds);

private:
    uint32_t TimeLocked();

    mutable std::mutex mutex_;
    int32_t periodSeconds_;
    bool firstCall_ = true;
    ClockState state_ = ClockState::NotStarted;
    uint32_t elapsed_ = 0;
    uint32_t lastTick_ = 0;
    int32_t lastPeriodIndex_ = 0;
};

// The process's recording clock (period 120 s): the recorder stamps local
// frames with it, the server's screen processor starts and stops it, and the
// screen grabber measures its full-frame period with it.
extern PausableClock g_clock;

}  // namespace common
