#pragma once
// EventLoop: what a server that lives on someone else's loop needs from it:
// descriptor watches and repeating timers. Everything runs on the loop's
// thread. The application's loop provides one (launcher), tests a small
// poll loop of their own.

#include <cstdint>
#include <functional>

namespace platform::ipc {

class EventLoop {
public:
    using Id = uint64_t;

    virtual ~EventLoop() = default;
    // `onReadable` runs while `fd` has data or its peer has closed it,
    // until the watch is removed (also from inside the handler).
    virtual Id WatchDescriptor(int fd, std::function<void()> onReadable) = 0;
    virtual void UnwatchDescriptor(Id id) = 0;
    // `onTick` runs every `intervalMs` of the installable tick until the
    // timer is stopped (also from inside the handler).
    virtual Id StartTimer(uint32_t intervalMs, std::function<void()> onTick) = 0;
    virtual void StopTimer(Id id) = 0;
};

}  // namespace platform::ipc
