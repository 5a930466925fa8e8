/*
 * Turns SIGTERM and SIGINT into a readable descriptor and joins it with the ipc port into one
 * queue. ReadWaiting drains both without blocking, GetMessage serves what was drained or else
 * sleeps in poll on both descriptors, and StopOrQuitWaiting looks at the same drained queue; the
 * quit flag and the deque are the state the calls share.
 */
#include "recorder/ipc_message_source.h"

#include "platform/base/text_error.h"
#include "platform/ui/messages.h"
#include "recorder/recorder_messages.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace recorder {

IpcMessageSource::IpcMessageSource() {
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    // Blocked before the signalfd is made, so the signals stay pending for the descriptor instead
    // of ending the process.
    if (pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr) != 0) throw platform::TextError("cannot block signals");
    signalFd_ = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ < 0) throw platform::TextError("cannot make a signal descriptor");
    port_ = platform::ipc::MessagePort::OpenForThread();
}

IpcMessageSource::~IpcMessageSource() {
    if (signalFd_ >= 0) close(signalFd_);
}

void IpcMessageSource::ReadWaiting() {
    signalfd_siginfo info;
    // One signal is read per call; a failed or short read on the nonblocking descriptor leaves the
    // flag unchanged.
    if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) quitSignalled_ = true;
    platform::ipc::IpcMessage received;
    while (port_->TryReceive(received)) queued_.push_back(received.message);
}

bool IpcMessageSource::GetMessage(uint32_t& message) {
    for (;;) {
        ReadWaiting();
        // A quit signal goes before every queued message.
        if (quitSignalled_) {
            quitSignalled_ = false;
            return false;
        }
        if (!queued_.empty()) {
            message = queued_.front();
            queued_.pop_front();
            return message != platform::ui::WM_QUIT;
        }
        pollfd waits[2] = {{signalFd_, POLLIN, 0}, {port_->Fd(), POLLIN, 0}};
        // EINTR loops back to ReadWaiting; any other poll failure is reported as a quit.
        if (poll(waits, 2, -1) < 0 && errno != EINTR) return false;
    }
}

bool IpcMessageSource::StopOrQuitWaiting() {
    ReadWaiting();
    return quitSignalled_ || std::any_of(queued_.begin(), queued_.end(), [](uint32_t message) {
               return message == WM_REC_STOP || message == platform::ui::WM_QUIT;
           });
}

}  // namespace recorder
