#pragma once
// Client: one connected client of the capture server, shared by its
// connection thread (DataServer) and by every processor entry that serves it
// (BaseProcessor). It owns the socket, which is closed only when the last
// holder lets go, so a descriptor number that Linux hands to a newer client
// can never receive what was meant for this one.
//
// Writes. Every write to the socket, whoever asks for it, goes through one
// ordered path: records leave whole, in the order they were handed over,
// and no record's bytes ever fall inside another's. Only the holder of the
// write turn touches the socket:
//   - a Post (or Send) that finds nothing waiting writes at once, on the
//     caller's thread, as much as the socket takes without waiting;
//   - whatever cannot go out at once (the rest of a record begun so, or a
//     record that finds others waiting) is queued for the client's own
//     writer thread, which finishes it before anything queued after it.
// The screen thread therefore never waits for a slow client, and one body
// (an encoded frame) serves every client: a client copies it only when it
// must queue it, and then all clients that queue the same Body share that
// one copy.
//
// Limits: a record not on the wire within the send deadline of being
// handed over, more queued bytes than the limit, or a failed write drops the
// client: both directions of its socket are shut down (its connection thread
// then ends) and every later write fails. A record cut short by a drop is the
// last thing the peer reads. The limits only keep one stalled client from
// holding memory for ever; a reader that falls behind for a while (a
// recorder on a busy disk) stays well inside them.
//
// Threads: every member may be called from any thread. A Body belongs to
// the thread that posts it. The destructor stops and joins the writer
// thread; it must not run on that thread (it cannot: the writer holds no
// reference).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace capserver {

// When a client counts as stalled (see Client).
struct ClientLimits {
    // Minutes of frames: a reader held up by its disk catches up long
    // before; a peer that reads nothing is let go.
    std::chrono::milliseconds sendDeadline{std::chrono::minutes(5)};
    // Bytes waiting for the writer (heads, bodies and bookkeeping). Bodies
    // are shared between clients, so clients that fall behind together hold
    // one copy of each frame.
    size_t maxQueuedBytes = size_t{256} << 20;
};

class Client : public std::enable_shared_from_this<Client> {
public:
    using SteadyClock = std::chrono::steady_clock;
    using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

    using Limits = ClientLimits;

    // The largest head a record may have (a screen frame's is 33).
    static constexpr size_t kMaxHeadSize = 40;

    // A record's body as its poster hands it: bytes that stay valid and
    // unchanged until the last Post of this Body returns. A client that has
    // to keep the bytes longer takes Keep(), which copies them the first
    // time and shares that copy afterwards.
    class Body {
    public:
        Body() = default;
        explicit Body(std::span<const uint8_t> bytes) : bytes_(bytes) {}
        std::span<const uint8_t> Bytes() const { return bytes_; }
        SharedBytes Keep();

    private:
        std::span<const uint8_t> bytes_;
        SharedBytes kept_;
    };

    // Takes the connected socket `fd`; `peer` ("host:port") names it in log
    // lines. Starts the writer thread.
    Client(int fd, std::string peer, Limits limits = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int Socket() const { return fd_; }
    const std::string& Peer() const { return peer_; }

    // Hands over head (at most kMaxHeadSize bytes) followed by body as one
    // record. False when the client is dropped or its sending side closed,
    // when the head is too long, or when the record does not fit the limit,
    // which drops the client.
    bool Post(std::span<const uint8_t> head, Body& body);
    // A record without body (the connection thread's one-byte answers).
    bool Send(std::span<const uint8_t> bytes);

    // Closes the sending side once everything handed over before has been
    // written: the peer reads those records, then the end of the stream.
    // Later Send and Post calls fail. Returns at once. A shutdown that
    // fails is logged ("shutdown failed %d" with the error number).
    void ShutdownSend();
    // Cuts the client off now: both directions shut down, queued records
    // discarded, later writes fail. Idempotent.
    void Drop();

    bool IsDropped() const { return dropped_.load(); }
    bool IsSendClosed() const { return sendClosed_.load(); }

    // Blocks until every record handed over so far is written or discarded,
    // and a requested shutdown is done. For orderly ends and tests.
    void WaitUntilFlushed();

private:
    struct Record {
        std::array<uint8_t, kMaxHeadSize> head{};
        size_t headSize = 0;
        SharedBytes body;
        SteadyClock::time_point posted;
        size_t sent = 0;  // bytes already written (a record begun at once)

        size_t Size() const { return headSize + (body ? body->size() : 0); }
        // What the record holds in the queue, for the limit.
        size_t Cost() const { return Size() - sent + sizeof(Record); }
        std::span<const uint8_t> HeadBytes() const { return {head.data(), headSize}; }
        std::span<const uint8_t> BodyBytes() const {
            return body ? std::span<const uint8_t>(body->data(), body->size()) : std::span<const uint8_t>();
        }
    };
    enum class WriteResult { Done, Failed, TimedOut };

    void WriterLoop();
    // Writes from `skip` bytes into head + body on until all is out or the
    // deadline passes, waiting for the socket as needed.
    WriteResult WriteWhole(std::span<const uint8_t> head, std::span<const uint8_t> body,
                           SteadyClock::time_point deadline, size_t skip);
    // One non-blocking write of as much as the socket takes now; the bytes
    // written, or -1 (errno set).
    ssize_t WriteNow(std::span<const uint8_t> head, std::span<const uint8_t> body);
    // Queues `record` behind the others; false (and the client dropped) when
    // it does not fit the limit. Called with mutex_ held.
    bool QueueLocked(Record record, bool atFront);
    // Called with mutex_ held (in `lock`): shuts the sending side down when
    // it is due, and logs a failure with the lock let go meanwhile.
    void ShutdownIfDrained(std::unique_lock<std::mutex>& lock);
    void DropAfter(WriteResult result, int error);

    const int fd_;
    const std::string peer_;
    const Limits limits_;

    std::atomic<bool> dropped_{false};
    std::atomic<bool> sendClosed_{false};

    std::mutex mutex_;
    std::condition_variable workReady_;  // the writer thread waits here only
    std::condition_variable progress_;   // WaitUntilFlushed waits here
    std::deque<Record> queue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;  // somebody holds the write turn (the writer, or a Post writing at once)
    bool shutdownRequested_ = false;
    bool shutdownDone_ = false;
    bool stop_ = false;

    std::thread writer_;
};

}  // namespace capserver
