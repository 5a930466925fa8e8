#include "common/pausable_clock.h"

#include "platform/base/tick.h"

namespace common {

constinit PausableClock g_clock(120);

void PausableClock::Start() {
    std::lock_guard lock(mutex_);
    if (state_ == ClockState::Running) return;
    state_ = ClockState::Running;
    lastTick_ = platform::TickCount();
}

void PausableClock::PauseToggle() {
    std::lock_guard lock(mutex_);
    if (state_ == ClockState::Running) {
        state_ = ClockState::Paused;
    } else if (state_ == ClockState::Paused) {
        state_ = ClockState::Running;
        lastTick_ = platform::TickCount();
    }
}

void PausableClock::Stop() {
    std::lock_guard lock(mutex_);
    state_ = ClockState::Stopped;
    elapsed_ = 0;
    lastTick_ = 0;
    firstCall_ = true;
}

uint32_t PausableClock::Time() {
    std::lock_guard lock(mutex_);
    return TimeLocked();
}

uint32_t PausableClock::TimeLocked() {
    switch (state_) {
    case ClockState::Paused:
        return elapsed_;
    case ClockState::NotStarted:
    case ClockState::Stopped:
        // A stopped clock reads as one never started; counting on from the
        // cleared tick would return the whole tick count.
        return 0;
    case ClockState::Running:
        break;
    }
    const uint32_t now = platform::TickCount();
    elapsed_ += now - lastTick_;  // unsigned: right across a wrap of the tick
    lastTick_ = now;
    return elapsed_;
}

ClockState PausableClock::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool PausableClock::PeriodElapsed() {
    std::lock_guard lock(mutex_);
    if (firstCall_) {
        firstCall_ = false;
        return true;
    }
    // Computed unsigned so that a large period cannot overflow; a period
    // that comes to 0 ms never divides.
    const uint32_t periodMs = static_cast<uint32_t>(periodSeconds_) * 1000u;
    if (periodSeconds_ <= 0 || periodMs == 0) return false;
    const uint32_t periods = TimeLocked() / periodMs;
    if (periods > static_cast<uint32_t>(lastPeriodIndex_)) {
        lastPeriodIndex_ = static_cast<int32_t>(periods);
        return true;
    }
    return false;
}

void PausableClock::SetPeriod(int32_t seconds) {
    std::lock_guard lock(mutex_);
    periodSeconds_ = seconds;
}

}  // namespace common
