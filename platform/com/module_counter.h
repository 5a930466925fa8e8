#pragma once
// What a component library's DllCanUnloadNow reads: its live objects and
// the locks its class factories hold (IClassFactory::LockServer). One
// static ModuleCounter per library; ObjectRoot counts its objects in it.
//
// Threads: any (atomic counts).

#include <atomic>
#include <cstdint>

namespace platform::com {

class ModuleCounter {
public:
    void ObjectCreated() { ++objects_; }
    void ObjectDestroyed() { --objects_; }
    void Lock() { ++locks_; }
    // An unlock without a lock is ignored (a host's extra LockServer(false)
    // must not let the library believe it is free while objects live).
    void Unlock() {
        int32_t locks = locks_.load();
        while (locks > 0 && !locks_.compare_exchange_weak(locks, locks - 1)) {
        }
    }
    int32_t Objects() const { return objects_.load(); }
    int32_t Locks() const { return locks_.load(); }
    // No live object and no lock.
    bool CanUnloadNow() const { return objects_.load() == 0 && locks_.load() == 0; }

private:
    std::atomic<int32_t> objects_{0};
    std::atomic<int32_t> locks_{0};
};

}  // namespace platform::com
