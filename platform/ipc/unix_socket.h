#pragma once
// UnixSocket: the datagram socket behind message ports and posts (the Unix
// back end of the ipc stand-in). Owns its descriptor.
//
// Datagrams keep message boundaries and arrive in the order they were
// queued, as a thread's message queue does. A receiving socket asks the
// kernel for every sender's credentials (SO_PASSCRED), so the receiver
// learns the sending user of each datagram whatever the sender claims.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/base/file_descriptor.h"

namespace platform::ipc {

class UnixSocket {
public:
    UnixSocket() = default;

    // A non-blocking socket bound at `path` (a stale file there is replaced)
    // that receives credentials. Invalid on failure.
    static UnixSocket Bound(const std::filesystem::path& path);
    // An unbound socket for sending. Invalid on failure.
    static UnixSocket Unbound();

    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }

    // Queues `size` bytes for the socket at `path` without waiting (a full
    // queue is a failure) and without SIGPIPE. True when queued whole.
    bool SendTo(const std::filesystem::path& path, const void* data, size_t size) const;
    // Whether a socket is bound at `path` and takes datagrams (a connect
    // test; nothing is sent).
    static bool Reachable(const std::filesystem::path& path);

    struct Datagram {
        size_t size = 0;          // the datagram's full size (may exceed the buffer)
        bool hasSender = false;   // credentials came with it
        uid_t senderUser = 0;
    };
    enum class Receive { Got, Empty, Failed };
    // Takes the next datagram into `buffer` without waiting.
    Receive TryReceive(uint8_t* buffer, size_t capacity, Datagram& datagram) const;

private:
    explicit UnixSocket(int fd) : fd_(fd) {}
    FileDescriptor fd_;
};

}  // namespace platform::ipc
