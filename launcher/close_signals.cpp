/*
 * Turns three termination signals into loop events through a self-pipe. The handler writes one
 * byte for each signal to a non-blocking pipe, the application loop watches the read end, and
 * Drain empties the pipe and calls the callback. g_signalPipe links the handler to the one live
 * instance; it is set before the handlers are installed and cleared only after the old actions are
 * back.
 */
#include "launcher/close_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/text_error.h"
#include "platform/forms/tapplication.h"

namespace launcher {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler; -1 while no CloseSignals lives.
std::atomic<int> g_signalPipe{-1};

void OnSignal(int signal) {
    // A write inside the handler can change errno under the code the signal interrupted, so errno
    // is saved and restored.
    const int savedErrno = errno;
    const int fd = g_signalPipe.load();
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up for the loop; this one may go.
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

CloseSignals::CloseSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw platform::TextError(std::string("close signals: ") + std::strerror(errno));
    }
    read_ = platform::FileDescriptor(fds[0]);
    write_ = platform::FileDescriptor(fds[1]);
    g_signalPipe = write_.Get();
    watch_ = platform::forms::Application().WatchDescriptor(read_.Get(), [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

CloseSignals::~CloseSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    g_signalPipe = -1;
    platform::forms::Application().UnwatchDescriptor(watch_);
}

void CloseSignals::Drain() {
    unsigned char numbers[64];
    bool any = false;
    while (read(read_.Get(), numbers, sizeof numbers) > 0) any = true;
    if (any) onSignal_();
}

}  // namespace launcher
