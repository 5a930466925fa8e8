/*
 * Binds a datagram socket in the runtime folder for this process's thread or for a named window,
 * and reads IpcMessages from it. Datagrams from other users or of the wrong shape are discarded.
 * Receive puts a deadline over TryReceive: it drains what is queued, then polls the descriptor for
 * at most the time left, and tries again.
 */
#include "platform/ipc/message_port.h"

#include "platform/base/text_error.h"
#include "platform/ipc/runtime_folder.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform::ipc {

MessagePort::MessagePort(UnixSocket socket, std::filesystem::path path)
    : socket_(std::move(socket)), path_(std::move(path)) {}

MessagePort::~MessagePort() { unlink(path_.c_str()); }

std::unique_ptr<MessagePort> MessagePort::Open(const std::string& name) {
    const auto folder = RuntimeFolder();
    if (!folder) throw TextError("ipc: no runtime folder");
    std::filesystem::path path = *folder / name;
    UnixSocket socket = UnixSocket::Bound(path);
    if (!socket.Valid()) throw TextError("ipc: cannot bind " + path.string());
    // The constructor is private and std::make_unique cannot call it, hence the plain new.
    return std::unique_ptr<MessagePort>(new MessagePort(std::move(socket), std::move(path)));
}

std::unique_ptr<MessagePort> MessagePort::OpenForThread() { return Open(ThreadSocketName(getpid())); }

std::unique_ptr<MessagePort> MessagePort::OpenForWindow(std::string_view className) {
    if (!IsSafeName(className)) throw TextError("ipc: bad window class name");
    return Open(WindowSocketName(className, getpid()));
}

bool MessagePort::TryReceive(IpcMessage& message) {
    // One byte more than a message, so that a longer datagram shows.
    uint8_t buffer[kIpcMessageSize + 1];
    for (;;) {
        UnixSocket::Datagram datagram;
        if (socket_.TryReceive(buffer, sizeof buffer, datagram) != UnixSocket::Receive::Got) return false;
        // A datagram that carries no sender credentials is treated like one from another user.
        if (!datagram.hasSender || datagram.senderUser != geteuid()) {
            ++dropped_;
            continue;
        }
        const auto decoded = DecodeIpcMessage(buffer, datagram.size);
        if (!decoded) {
            ++dropped_;
            continue;
        }
        message = *decoded;
        return true;
    }
}

bool MessagePort::Receive(IpcMessage& message, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TryReceive(message)) return true;
        // A poll timeout of -1 waits without limit and is used for kInfinite; the deadline
        // computed above is then never read.
        int wait = -1;
        if (timeoutMs != kInfinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        pollfd entry{socket_.Fd(), POLLIN, 0};
        const int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno != EINTR) return false;
        // A timeout (ready is 0) loops back and ends at the deadline check. A wake by data or by
        // EINTR goes round to TryReceive, which may still drop what it finds and wait again.
        if (ready > 0 && (entry.revents & (POLLERR | POLLNVAL)) != 0) return false;
    }
}

}  // namespace platform::ipc
