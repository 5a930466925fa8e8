#pragma once
// ServerConnection: the recorder's one connection to the capture server in
// server mode (the frame stream, see common/server_message.h).
//
// ConnectToServer resolves the server's name and port (any address family,
// TCP), connects to the first address that answers, sends Register (0x01)
// and accepts the connection only when the server answers Ack (0x06). Log
// lines (through the given log):
//   "getaddrinfo error:%d"                     resolution failed (its code)
//   "Server (%s) name could not be resolved!"  resolution gave no address
//   "socket failed:%d"                         per address whose socket cannot
//                                              be made or that does not connect
//                                              (errno); the next address is tried
//   "Unable to establish connection."          no address connected
//   "send failed:%d"                           Register could not be sent
//   "no answer from the capture server within %u ms"  the handshake timed out
// Any other answer, or a closed connection, fails without a log line. Each
// connect and the wait for the answer are limited to the handshake time
// (platform tick and sleeper, so tests drive the wait).
//
// Threads: the main thread connects, sends and closes; the receive thread
// reads the socket at the same time (Socket()). Abort may be called from any
// thread to end a receive that waits on the socket.

#include <atomic>
#include <cstdint>
#include <string>

#include "common/client_command.h"
#include "common/log_file.h"

namespace recorder {

class ServerConnection {
public:
    static constexpr uint32_t kDefaultHandshakeTimeoutMs = 10000;

    // `log` may be null (nothing is logged).
    explicit ServerConnection(common::LogFile* log, uint32_t handshakeTimeoutMs = kDefaultHandshakeTimeoutMs);
    // Closes a connection still open, as CloseServerConnection does.
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // True when the server answered Register with Ack; the socket is then
    // connected. On every failure no socket is left open.
    bool ConnectToServer(const std::string& serverName, const std::string& port);

    // One command as one send of one byte; false when it was not sent.
    bool Send(common::ClientCommand command);

    // Shuts the socket down in both directions, so that a receive blocked on
    // it returns; the socket stays allocated until CloseServerConnection.
    void Abort();

    // Shuts down the sending side ("shutdown failed: %d" on failure; not
    // again after Abort) and closes the socket ("closesocket failed: %d\n");
    // nothing when no socket is open. The receive thread must have ended.
    void CloseServerConnection();

    // The connected socket, -1 when there is none.
    int Socket() const { return socket_; }

private:
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Waits until `fd` is readable or the handshake time has passed.
    bool WaitReadable(int fd) const;

    common::LogFile* log_;
    const uint32_t handshakeTimeoutMs_;
    int socket_ = -1;
    std::atomic<bool> aborted_{false};
};

}  // namespace recorder
