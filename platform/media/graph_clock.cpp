#include "platform/media/graph_clock.h"

#include <algorithm>

namespace platform {

void GraphClock::Start(uint32_t now, bool running) {
    std::lock_guard lock(mutex_);
    running_ = running;
    ++epoch_;
    spanStart_ = now;
    beforeSpan_ = 0;
}

void GraphClock::Pause(uint32_t now) {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // Unsigned difference: the tick wraps every 49.7 days.
    beforeSpan_ += static_cast<uint32_t>(now - spanStart_);
    running_ = false;
    ++epoch_;
}

void GraphClock::Resume(uint32_t now) {
    std::lock_guard lock(mutex_);
    if (running_) return;
    spanStart_ = now;
    running_ = true;
    ++epoch_;
}

GraphClock::Snapshot GraphClock::Read(uint32_t now) const {
    std::lock_guard lock(mutex_);
    Snapshot snapshot;
    snapshot.running = running_;
    snapshot.epoch = epoch_;
    snapshot.streamMs = beforeSpan_ + (running_ ? static_cast<uint32_t>(now - spanStart_) : 0);
    return snapshot;
}

int64_t SpanRebaser::Map(uint64_t epoch, std::optional<int64_t> deviceMs, int64_t streamMs) {
    int64_t time = 0;
    const bool sameSpan = epoch_ == epoch && deviceMs.has_value();
    if (sameSpan) time = base_ + (*deviceMs - deviceBase_);
    // A new span, a frame without a time stamp, or a device clock that went
    // back: start again from the arrival time.
    if (!sameSpan || time <= last_) {
        epoch_ = epoch;
        base_ = std::max(streamMs, last_ + 1);
        deviceBase_ = deviceMs.value_or(0);
        time = base_;
        if (!deviceMs) epoch_.reset();
    }
    last_ = time;
    return time;
}

}  // namespace platform
