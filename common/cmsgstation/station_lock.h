#pragma once
// StationLock: the lock a CMsgStation holds around each single receiver call.
// `Held` is true from just after Lock until just before Unlock; it is for
// diagnostics and tests only and says nothing about which thread holds it.

#include <atomic>
#include <mutex>

namespace common {

class StationLock {
public:
    StationLock() = default;
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    void Lock() {
        mutex_.lock();
        held_.store(true);
    }
    void Unlock() {
        held_.store(false);
        mutex_.unlock();
    }
    bool Held() const { return held_.load(); }

private:
    std::atomic<bool> held_{false};
    std::mutex mutex_;
};

}  // namespace common
