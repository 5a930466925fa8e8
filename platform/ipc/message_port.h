#pragma once
// MessagePort: the receiving end of a thread's or a window's messages from
// other processes. A thread port is addressed by its process id (the
// process's main thread, as a controller that started the process knows
// it); a window port by its class name, so that other processes find it
// with FindWindow (posting.h).
//
// Only messages from processes of the same user are taken: a datagram whose
// sender is another user, or that is not exactly one message
// (ipc_message.h), is dropped and the next one is looked at.
//
// The socket file is removed when the port is destroyed. Thread: one
// thread receives; Fd() may be polled by it along with other descriptors.

#include "platform/ipc/ipc_message.h"
#include "platform/ipc/unix_socket.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform::ipc {

class MessagePort {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    // The calling process's thread port. Throws platform::TextError when the
    // runtime folder or the socket cannot be had.
    static std::unique_ptr<MessagePort> OpenForThread();
    // A window port for `className` (IsSafeName) in this process. Throws
    // platform::TextError as above, and for a class name that is not safe.
    static std::unique_ptr<MessagePort> OpenForWindow(std::string_view className);

    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    // The next message, waiting at most timeoutMs of real time (kInfinite:
    // no limit). False when none came in time or the socket failed.
    bool Receive(IpcMessage& message, uint32_t timeoutMs = kInfinite);
    // The next message that is already there.
    bool TryReceive(IpcMessage& message);

    // Readable when a datagram waits (it may still be dropped).
    int Fd() const { return socket_.Fd(); }
    const std::filesystem::path& Path() const { return path_; }
    // Datagrams dropped so far (foreign user, malformed).
    uint64_t Dropped() const { return dropped_; }

private:
    MessagePort(UnixSocket socket, std::filesystem::path path);
    static std::unique_ptr<MessagePort> Open(const std::string& name);

    UnixSocket socket_;
    std::filesystem::path path_;
    uint64_t dropped_ = 0;
};

}  // namespace platform::ipc
