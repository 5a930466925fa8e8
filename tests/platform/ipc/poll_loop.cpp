/*
 * Implements PollLoop: watches and timers draw ids from one counter, and RunOnce first polls the
 * watched descriptors, then runs due timers against the installable tick.
 */
#include "tests/platform/ipc/poll_loop.h"

#include <poll.h>

#include <vector>

#include "platform/base/tick.h"

namespace ipctest {

PollLoop::Id PollLoop::WatchDescriptor(int fd, std::function<void()> onReadable) {
    watches_[next_] = Watch{fd, std::make_shared<std::function<void()>>(std::move(onReadable))};
    return next_++;
}

PollLoop::Id PollLoop::StartTimer(uint32_t intervalMs, std::function<void()> onTick) {
    timers_[next_] = Timer{intervalMs, platform::TickCount() + intervalMs,
                           std::make_shared<std::function<void()>>(std::move(onTick))};
    return next_++;
}

void PollLoop::RunOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<Id> ids;
    for (const auto& [id, watch] : watches_) {
        fds.push_back(pollfd{watch.fd, POLLIN, 0});
        ids.push_back(id);
    }
    // poll with no descriptors still waits timeoutMs.
    if (poll(fds.data(), fds.size(), timeoutMs) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            const auto it = watches_.find(ids[i]);
            if (fds[i].revents == 0 || it == watches_.end()) continue;
            const auto handler = it->second.onReadable;  // the handler may remove its watch
            (*handler)();
        }
    }
    const uint32_t now = platform::TickCount();
    // Due ids are gathered first, so handlers may start or stop timers without disturbing the loop
    // over the map.
    std::vector<Id> due;
    for (const auto& [id, timer] : timers_) {
        // The signed difference survives tick wrap-around: due 0xFFFFFFF0 and now 5 give 21, so
        // the timer is due.
        if (static_cast<int32_t>(now - timer.due) >= 0) due.push_back(id);
    }
    for (const Id id : due) {
        const auto it = timers_.find(id);
        // An earlier handler may have stopped this timer.
        if (it == timers_.end()) continue;
        // The next due time counts from now, so missed intervals do not fire in a burst.
        it->second.due = now + it->second.interval;
        const auto handler = it->second.onTick;
        (*handler)();
    }
}

}  // namespace ipctest
