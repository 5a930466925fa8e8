/*
 * Turns SIGINT, SIGTERM and SIGHUP into handler calls on a thread of their own. The watcher reads
 * them from a signalfd, which receives them only while they stay blocked, so BlockQuitSignals must
 * already have run in the threads. An eventfd beside it lets the destructor wake the polling
 * thread, join it, and then close both descriptors.
 */
#include "capserver/quit_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/base/text_error.h"

namespace capserver {
namespace {

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void BlockQuitSignals() {
    const sigset_t set = QuitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignalWatcher::QuitSignalWatcher(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    const sigset_t set = QuitSet();
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Whichever descriptor did open is closed before the throw, so a failed constructor holds
    // neither.
    if (signalFd_ < 0 || wakeFd_ < 0) {
        if (signalFd_ >= 0) ::close(signalFd_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
        throw platform::TextError("signal watcher: " + std::to_string(errno));
    }
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "orv-signals");
        Watch();
    });
}

QuitSignalWatcher::~QuitSignalWatcher() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    ::close(signalFd_);
    ::close(wakeFd_);
}

void QuitSignalWatcher::Watch() {
    for (;;) {
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake descriptor ends the loop before any signal that is pending in the same round is
        // handled.
        if (fds[1].revents != 0) return;
        signalfd_siginfo info;
        // The descriptor is non-blocking, so this drains every queued signal and stops when a read
        // comes back short or fails.
        while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            onSignal_(static_cast<int>(info.ssi_signo));
        }
    }
}

}  // namespace capserver
