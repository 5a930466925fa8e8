#pragma once
// PollLoop: a small EventLoop for the ipc tests: descriptors polled, timers
// on the installable tick (a FakeTime drives them).

#include <map>
#include <memory>

#include "platform/ipc/event_loop.h"

namespace ipctest {

class PollLoop : public platform::ipc::EventLoop {
public:
    Id WatchDescriptor(int fd, std::function<void()> onReadable) override;
    void UnwatchDescriptor(Id id) override { watches_.erase(id); }
    Id StartTimer(uint32_t intervalMs, std::function<void()> onTick) override;
    void StopTimer(Id id) override { timers_.erase(id); }

    // Runs the handlers of ready descriptors, waiting at most `timeoutMs`
    // of real time for one, then every due timer.
    void RunOnce(int timeoutMs);
    size_t Watches() const { return watches_.size(); }

private:
    struct Watch {
        int fd;
        std::shared_ptr<std::function<void()>> onReadable;
    };
    struct Timer {
        uint32_t interval;
        uint32_t due;
        std::shared_ptr<std::function<void()>> onTick;
    };
    Id next_ = 1;
    std::map<Id, Watch> watches_;
    std::map<Id, Timer> timers_;
};

}  // namespace ipctest
