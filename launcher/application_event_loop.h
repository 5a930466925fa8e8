#pragma once
// ApplicationEventLoop: the application's loop (platform::forms) as the
// ipc stand-in's EventLoop, so that servers of the ipc stand-in run on the
// launcher's main thread with every handler guarded like the loop's own.
// Use once the forms back end is in place. Main thread only.

#include "platform/ipc/event_loop.h"

namespace launcher {

class ApplicationEventLoop : public platform::ipc::EventLoop {
public:
    Id WatchDescriptor(int fd, std::function<void()> onReadable) override;
    void UnwatchDescriptor(Id id) override;
    Id StartTimer(uint32_t intervalMs, std::function<void()> onTick) override;
    void StopTimer(Id id) override;
};

}  // namespace launcher
