#pragma once
// A capture server played from a script, for the recorder's server mode:
// it listens on a free loopback port, accepts one connection and runs the
// script on its own thread with that peer. Every wait has a generous guard,
// so a broken client fails the test instead of hanging it.
//
// ObservedSource wraps the client's socket reads and counts the bytes they
// returned, so a script can wait until the client has read up to a point
// (and so split a message across the client's reads for certain).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/stream_source.h"

namespace recorder_test {

constexpr int kGuardMs = 20000;

// Counts what a stream source hands its reader. Shared between the client's
// receive thread and the server's script.
class ReadCounter {
public:
    void Add(size_t bytes);
    // Waits until the reader has been handed `total` bytes; false when the
    // guard passed first.
    bool WaitFor(size_t total);
    size_t Total() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    size_t total_ = 0;
};

class ObservedSource : public common::StreamSource {
public:
    ObservedSource(int fd, std::shared_ptr<ReadCounter> counter) : inner_(fd), counter_(std::move(counter)) {}
    ptrdiff_t Receive(uint8_t* buffer, size_t size) override;

private:
    common::SocketStreamSource inner_;
    std::shared_ptr<ReadCounter> counter_;
};

// The server's end of the one connection.
class ScriptedPeer {
public:
    explicit ScriptedPeer(int fd) : fd_(fd) {}
    // The next byte from the client; -1 at its end of stream, on an error or
    // when the guard passes.
    int ReadByte();
    // Sends all of `bytes`; counts them (Sent()).
    void Send(std::span<const uint8_t> bytes);
    void Send(uint8_t byte) { Send({&byte, 1}); }
    // Bytes sent so far, the handshake's answer excluded.
    size_t Sent() const { return sent_; }
    // Answers the handshake: reads Register, sends `answer`; false when the
    // client sent something else first.
    bool Handshake(uint8_t answer = 0x06);
    void ShutdownSend();
    // Closes with a reset (RST), as a crashed server's system would.
    void Reset();
    // Shuts down the sending side and closes (once; nothing after Reset).
    void Close();
    // Waits until the client closes its side.
    void WaitForClientEnd();

private:
    int fd_;
    size_t sent_ = 0;
};

class ScriptedServer {
public:
    using Script = std::function<void(ScriptedPeer&)>;

    explicit ScriptedServer(Script script);
    // Joins the script's thread.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string Port() const { return std::to_string(port_); }
    void Join();

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace recorder_test
