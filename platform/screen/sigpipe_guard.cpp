#include "platform/screen/sigpipe_guard.h"

#include <pthread.h>

#include <ctime>

namespace platform {
namespace {

sigset_t PipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool PipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
    const sigset_t set = PipeSet();
    wasPending_ = PipePending();
    pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
}

SigpipeGuard::~SigpipeGuard() {
    if (!wasPending_ && PipePending()) {
        // The signal was raised by a write of this thread: consume it, so
        // that restoring the mask does not deliver it.
        const sigset_t set = PipeSet();
        const timespec zero{0, 0};
        sigtimedwait(&set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

}  // namespace platform
