/*
 * Reserves a free loopback TCP port by binding a socket that never listens. Connections to the
 * port are refused, and no other socket can bind it while the socket stays open.
 */
#include "tests/support/refusing_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

int BindLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed address has port 0, so the kernel picks a free port, and getsockname then reads
    // back which one it picked.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(address.sin_port);
    return fd;
}

RefusingPort::RefusingPort() : socket_(BindLoopback(port_)) {}

// Closing the socket frees the port.
RefusingPort::~RefusingPort() { ::close(socket_); }

}  // namespace testsupport
