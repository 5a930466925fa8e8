#include "recorder/ipc_message_source.h"

#include "platform/base/text_error.h"
#include "platform/ui/messages.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace recorder {

IpcMessageSource::IpcMessageSource() {
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGTERM);
    sigaddset(&quitSignals, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr) != 0) throw platform::TextError("cannot block signals");
    signalFd_ = signalfd(-1, &quitSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ < 0) throw platform::TextError("cannot make a signal descriptor");
    port_ = platform::ipc::MessagePort::OpenForThread();
}

IpcMessageSource::~IpcMessageSource() {
    if (signalFd_ >= 0) close(signalFd_);
}

bool IpcMessageSource::GetMessage(uint32_t& message) {
    for (;;) {
        signalfd_siginfo info;
        if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) return false;
        platform::ipc::IpcMessage received;
        if (port_->TryReceive(received)) {
            if (received.message == platform::ui::WM_QUIT) return false;
            message = received.message;
            return true;
        }
        pollfd waits[2] = {{signalFd_, POLLIN, 0}, {port_->Fd(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) return false;
    }
}

}  // namespace recorder
