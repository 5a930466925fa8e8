#pragma once
// Test helpers for the capture server: loopback clients, a frame-stream
// parser and a receiver that records the station's broadcasts. Every wait is
// for a real event, with a generous guard so a broken server fails the test
// instead of hanging it.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/cmsgreceiver/cmsg_receiver.h"
#include "common/tag_index.h"

namespace capserver_test {

constexpr int kGuardMs = 20000;

// Yields until `done` holds, for state that no event announces; false when
// the guard passes first.
template <typename Predicate>
bool SpinUntil(Predicate done, int guardMs = kGuardMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// One server-to-client message as a reader assembles it.
struct Message {
    uint8_t type = 0;
    common::tagINDEX record;       // screen frames only
    std::vector<uint8_t> payload;  // screen frames only
    std::vector<uint8_t> raw;      // every byte of the message
};

// Parses a stream of server messages: 0x02 screen frames, single-byte 0x06
// and 0x07. Fails (false) on any other type or a frame cut short.
class StreamParser {
public:
    void Feed(std::span<const uint8_t> bytes);
    // The next whole message, if one is complete.
    std::optional<Message> Next();
    bool broken() const { return broken_; }
    size_t pending() const { return buffer_.size() - at_; }
    // Hands back the bytes not yet parsed.
    std::vector<uint8_t> TakePending();

private:
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    bool broken_ = false;
};

// A connected loopback TCP socket; closed by the destructor.
class LoopbackClient {
public:
    explicit LoopbackClient(uint16_t port);
    // Connects the socket `fd` (made by the caller, taken over).
    LoopbackClient(int fd, uint16_t port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    int fd() const { return fd_; }
    bool connected() const { return fd_ >= 0; }
    // One send call holding all of `bytes`.
    void Send(std::span<const uint8_t> bytes);
    void Send(uint8_t byte) { Send({&byte, 1}); }
    // Closes the sending side (the server reads the end of the stream).
    void ShutdownSend();
    // Exactly `count` bytes, or fewer when the stream ends or the guard
    // passes.
    std::vector<uint8_t> Read(size_t count, int guardMs = kGuardMs);
    // Everything up to the end of the stream.
    std::vector<uint8_t> ReadToEnd(int guardMs = kGuardMs);
    // True when the peer has ended the stream and nothing is left to read.
    bool AtEnd(int guardMs = kGuardMs);
    // Makes the socket's receive buffer small (a client that reads slowly).
    void ShrinkReceiveBuffer(int bytes);
    // Whole messages until `count` arrived, the stream ended or broke, or
    // the guard passed. Bytes read past them wait for the next read.
    std::vector<Message> ReadMessages(size_t count, int guardMs = kGuardMs);
    // True when the stream held something that is not a server message.
    bool broken() const { return parser_.broken(); }

private:
    // Bytes read ahead by ReadMessages come first.
    ssize_t Receive(uint8_t* out, size_t size, int timeoutMs);

    int fd_ = -1;
    StreamParser parser_;
};

// Records every broadcast the station sends it.
class RecordingReceiver : public common::CMsgReceiver {
public:
    struct Entry {
        int kind;
        void* p1;
    };
    bool OnMessage(int kind, void* p1, int p2) override;
    std::vector<Entry> Entries() const;
    std::vector<int> Kinds() const;
    // Waits until `count` messages of `kind` arrived; false when the guard
    // passed first.
    bool WaitFor(int kind, size_t count, int guardMs = kGuardMs) const;

    // Called inside OnMessage, with the station lock held.
    std::function<void(int kind, void* p1)> onMessage;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
};

}  // namespace capserver_test
