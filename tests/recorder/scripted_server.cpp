/*
 * Implements the scripted capture server: a counter that the client's observed source feeds after
 * each successful read, the server's end of the connection, whose reads give up after the guard,
 * and a server that listens on loopback, accepts one connection on its own thread and runs the
 * script with it. A script that must know the client has consumed what it sent compares the
 * counter with the peer's Sent tally. The destructor joins the script's thread before closing the
 * listener.
 */
#include "tests/recorder/scripted_server.h"

#include "tests/support/refusing_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace recorder_test {

void ReadCounter::Add(size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        total_ += bytes;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed_.notify_all();
}

bool ReadCounter::WaitFor(size_t total) {
    std::unique_lock lock(mutex_);
    // The predicate is checked on every wake-up, so spurious wake-ups do not end the wait early;
    // the result is false only when the guard runs out before the total is reached.
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return total_ >= total; });
}

size_t ReadCounter::Total() const {
    std::lock_guard lock(mutex_);
    return total_;
}

ptrdiff_t ObservedSource::Receive(uint8_t* buffer, size_t size) {
    const ptrdiff_t got = inner_.Receive(buffer, size);
    // Only positive counts are added; an end of stream (0) or an error (negative) passes through
    // to the reader unchanged.
    if (got > 0) counter_->Add(static_cast<size_t>(got));
    return got;
}

int ScriptedPeer::ReadByte() {
    pollfd ready{fd_, POLLIN, 0};
    // Polling first bounds the wait by the guard; a timeout or a poll error gives -1 without
    // reaching recv.
    if (::poll(&ready, 1, kGuardMs) <= 0) return -1;
    uint8_t byte = 0;
    ssize_t got;
    do {
        got = ::recv(fd_, &byte, 1, 0);
    } while (got < 0 && errno == EINTR);
    // A recv of 0, the client's end of stream, also gives -1.
    return got == 1 ? byte : -1;
}

void ScriptedPeer::Send(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // in the test process.
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // On an error the call returns without adding any of its bytes to sent_.
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
    sent_ += done;
}

bool ScriptedPeer::Handshake(uint8_t answer) {
    if (ReadByte() != 0x01) return false;
    const size_t before = sent_;
    Send(answer);
    sent_ = before;  // the answer is read by the handshake, not the stream reader
    return true;
}

void ScriptedPeer::ShutdownSend() { ::shutdown(fd_, SHUT_WR); }

void ScriptedPeer::Reset() {
    // A linger on with a zero timeout makes close discard unsent data and send a reset instead of
    // a normal close.
    const linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd_);
    fd_ = -1;
}

void ScriptedPeer::Close() {
    // An fd of -1 means Reset or an earlier Close has already closed the socket.
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_WR);
    ::close(fd_);
    fd_ = -1;
}

void ScriptedPeer::WaitForClientEnd() {
    // Whatever the client still sends is read and discarded; the loop ends at its end of stream,
    // an error or the guard.
    while (ReadByte() >= 0) {
    }
}

ScriptedServer::ScriptedServer(Script script) {
    // BindLoopback is handed port_, the port that Port() later reports to the client under test.
    listener_ = testsupport::BindLoopback(port_);
    if (::listen(listener_, 4) != 0) throw std::runtime_error("scripted server cannot listen");
    thread_ = std::thread([this, script = std::move(script)] {
        pollfd ready{listener_, POLLIN, 0};
        // With no connection within the guard, the thread ends without running the script.
        if (::poll(&ready, 1, kGuardMs) <= 0) return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ScriptedPeer peer(fd);
        script(peer);
        // If the script ended with Reset, fd_ is already -1 and this Close does nothing.
        peer.Close();
    });
}

ScriptedServer::~ScriptedServer() {
    // The thread may still be polling the listener, so it is joined before the listener is closed.
    Join();
    if (listener_ >= 0) ::close(listener_);
}

void ScriptedServer::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace recorder_test
