#pragma once
// SigpipeGuard: while it lives, a write by this thread to a socket whose peer
// has gone fails with EPIPE instead of ending the process with SIGPIPE. Any
// SIGPIPE raised meanwhile is taken off the thread before the old signal
// mask returns; one that was already pending before is left alone.
//
// Used around calls into libraries that write to sockets without
// MSG_NOSIGNAL (libxcb), so that a lost X server is an error result.

#include <csignal>

namespace platform {

class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t oldMask_;
    bool wasPending_ = false;
};

}  // namespace platform
