/*
 * Wraps a non-blocking, close-on-exec Unix datagram socket for receiving at a path, sending to a
 * path, probing a path, and taking datagrams with their sender's user. Every path goes through
 * MakeUnixAddress before any socket call, so an empty or over-long path fails first. Sends and
 * receives retry only on EINTR and never wait. A received datagram's control messages are read for
 * credentials, and any descriptors in them are closed.
 */
#include "platform/ipc/unix_socket.h"

#include "platform/ipc/unix_address.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::ipc {
namespace {

// Non-blocking and close-on-exec are set in the socket call itself, so every socket made here,
// whether sending or receiving, has both.
int NewDatagramSocket() { return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

}  // namespace

UnixSocket UnixSocket::Bound(const std::filesystem::path& path) {
    sockaddr_un address;
    socklen_t length = 0;
    // The address is checked before a socket is made, so a bad path costs no descriptor.
    if (!MakeUnixAddress(path, address, length)) return {};
    UnixSocket socket(NewDatagramSocket());
    if (!socket.Valid()) return {};
    const int on = 1;
    // SO_PASSCRED makes the kernel attach each sender's credentials to the datagrams this socket
    // receives; TryReceive reads them as SCM_CREDENTIALS. Should this fail, no socket is returned
    // at all.
    if (setsockopt(socket.Fd(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) return {};
    // The names carry the owner's process id, so a file already there was
    // left by a process that has ended.
    unlink(path.c_str());
    // bind fails on a path where a file already lies, which is why the unlink comes first.
    if (bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return {};
    return socket;
}

UnixSocket UnixSocket::Unbound() { return UnixSocket(NewDatagramSocket()); }

bool UnixSocket::SendTo(const std::filesystem::path& path, const void* data, size_t size) const {
    sockaddr_un address;
    socklen_t length = 0;
    // An invalid socket or an unusable path fails before sendto is reached.
    if (!Valid() || !MakeUnixAddress(path, address, length)) return false;
    ssize_t sent;
    do {
        // MSG_DONTWAIT turns a full receive queue into an immediate failure, and MSG_NOSIGNAL
        // keeps a send error from raising SIGPIPE.
        sent = sendto(Fd(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                      length);
    } while (sent < 0 && errno == EINTR);
    // A datagram is queued whole or not at all.
    return sent == static_cast<ssize_t>(size);
}

bool UnixSocket::Reachable(const std::filesystem::path& path) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeUnixAddress(path, address, length)) return false;
    UnixSocket probe(NewDatagramSocket());
    // Connecting a datagram socket fixes only its peer and sends nothing, so success shows a
    // socket is bound at the path. The probe is dropped on return.
    return probe.Valid() && connect(probe.Fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

UnixSocket::Receive UnixSocket::TryReceive(uint8_t* buffer, size_t capacity, Datagram& datagram) const {
    iovec io{buffer, capacity};
    // Room for one ucred control message. alignas lets the CMSG macros walk the buffer in place.
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(ucred))];
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do {
        // MSG_TRUNC makes the result the datagram's real size, so that an
        // oversized one is recognised and dropped rather than cut.
        got = recvmsg(Fd(), &header, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // In both of these cases `datagram` is left as it was.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Receive::Empty : Receive::Failed;

    datagram = {};
    // Because of MSG_TRUNC, size can exceed capacity. A 5000-byte datagram taken into a 4096-byte
    // buffer reports 5000, with only 4096 bytes copied.
    datagram.size = static_cast<size_t>(got);
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        // The length check keeps a short control message from being read past its end. The memcpy
        // avoids an unaligned read of CMSG_DATA.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred credentials;
            std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
            datagram.hasSender = true;
            datagram.senderUser = credentials.uid;
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // Descriptors are no part of a message; close any sent along.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                close(fd);
            }
        }
    }
    // hasSender stays false when no credentials message came with the datagram.
    return Receive::Got;
}

}  // namespace platform::ipc
