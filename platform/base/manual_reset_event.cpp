/*
 * Guards set_ with mutex_ and wakes every waiter through changed_ on Set; Reset wakes nobody.
 */
#include "platform/base/manual_reset_event.h"

#include <chrono>

namespace platform {

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::Wait(uint32_t timeoutMs) const {
    std::unique_lock lock(mutex_);
    if (timeoutMs == kInfinite) {
        changed_.wait(lock, [this] { return set_; });
        return true;
    }
    // The predicate makes a wait on an already set event return at once and ignores spurious
    // wakeups.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

}  // namespace platform
