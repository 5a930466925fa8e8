#include "recorder/server_connection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "common/server_message.h"
#include "platform/base/tick.h"

namespace recorder {
namespace {

// The wait for the server's answer looks at the socket this often.
constexpr uint32_t kPollStepMs = 10;

struct AddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// Connects `fd` to `address`, giving up after `timeoutMs`; 0 or the errno.
int ConnectWithin(int fd, const addrinfo& address, uint32_t timeoutMs) {
    // A send time-out also bounds a blocking connect; it is cleared again so
    // that the command sends are not limited.
    timeval limit{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result = 0;
    while (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno == EINTR) continue;
        result = errno;
        break;
    }
    timeval none{};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return result;
}

}  // namespace

ServerConnection::ServerConnection(common::LogFile* log, uint32_t handshakeTimeoutMs)
    : log_(log), handshakeTimeoutMs_(handshakeTimeoutMs) {}

ServerConnection::~ServerConnection() { CloseServerConnection(); }

void ServerConnection::Log(const char* format, ...) {
    if (!log_) return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    log_->Write("%s", text);
}

bool ServerConnection::WaitReadable(int fd) const {
    const uint32_t start = platform::TickCount();
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 0);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // the receive reports the error
        if (platform::TickCount() - start >= handshakeTimeoutMs_) return false;
        platform::SleepMs(kPollStepMs);
    }
}

bool ServerConnection::ConnectToServer(const std::string& serverName, const std::string& port) {
    CloseServerConnection();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* raw = nullptr;
    const int resolved = ::getaddrinfo(serverName.c_str(), port.c_str(), &hints, &raw);
    std::unique_ptr<addrinfo, AddressListFree> addresses(raw);
    if (resolved != 0) {
        Log("getaddrinfo error:%d", resolved);
        return false;
    }
    if (!addresses) {
        Log("Server (%s) name could not be resolved!", serverName.c_str());
        return false;
    }

    for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
        // An address whose socket cannot be made (a family this machine
        // lacks, say) does not stop the others from being tried.
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            Log("socket failed:%d", errno);
            continue;
        }
        if (const int error = ConnectWithin(fd, *address, handshakeTimeoutMs_); error != 0) {
            Log("socket failed:%d", error);
            ::close(fd);
            continue;
        }
        socket_ = fd;
        break;
    }
    addresses.reset();
    if (socket_ < 0) {
        Log("Unable to establish connection.");
        return false;
    }

    if (!Send(common::ClientCommand::Register)) {
        Log("send failed:%d", errno);
        CloseServerConnection();
        return false;
    }
    uint8_t answer = 0;
    ssize_t received = -1;
    if (!WaitReadable(socket_)) {
        Log("no answer from the capture server within %u ms", handshakeTimeoutMs_);
    } else {
        do {
            received = ::recv(socket_, &answer, 1, 0);
        } while (received < 0 && errno == EINTR);
    }
    if (received == 1 && answer == static_cast<uint8_t>(common::ServerMessage::Ack)) return true;
    // A refused handshake leaves nothing open and logs nothing more.
    ::close(socket_);
    socket_ = -1;
    return false;
}

bool ServerConnection::Send(common::ClientCommand command) {
    if (socket_ < 0) return false;
    const uint8_t byte = common::ToByte(command);
    for (;;) {
        const ssize_t sent = ::send(socket_, &byte, 1, MSG_NOSIGNAL);
        if (sent == 1) return true;
        if (sent < 0 && errno == EINTR) continue;
        return false;
    }
}

void ServerConnection::Abort() {
    if (socket_ < 0) return;
    aborted_.store(true);
    ::shutdown(socket_, SHUT_RDWR);
}

void ServerConnection::CloseServerConnection() {
    if (socket_ < 0) return;
    // After Abort the sending side is shut down already; doing it again
    // would only report the socket as no longer connected.
    if (!aborted_.exchange(false) && ::shutdown(socket_, SHUT_WR) != 0) Log("shutdown failed: %d", errno);
    if (::close(socket_) != 0) Log("closesocket failed: %d\n", errno);
    socket_ = -1;
}

}  // namespace recorder
