#pragma once
// QuitSignals: SIGINT, SIGTERM and SIGHUP as requests to quit. BlockQuitSignals
// runs first in main, before any thread is made, so that every thread
// inherits the blocked set and no handler runs inside another thread's work;
// a QuitSignalWatcher then takes the signals on a thread of its own and
// calls its handler for each.
//
// Threads: the handler runs on the watcher's thread. The destructor ends and
// joins that thread.

#include <functional>
#include <thread>

namespace capserver {

// Blocks the three signals in the calling thread (and so in every thread it
// makes afterwards).
void BlockQuitSignals();

class QuitSignalWatcher {
public:
    // Starts the watcher; signals already pending are delivered at once.
    explicit QuitSignalWatcher(std::function<void(int signal)> onSignal);
    ~QuitSignalWatcher();
    QuitSignalWatcher(const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

private:
    void Watch();

    std::function<void(int)> onSignal_;
    int signalFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace capserver
