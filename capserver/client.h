#pragma once
// Client: one connected client of the capture server, shared by its
// connection thread (DataServer) and by every processor entry that serves it
// (BaseProcessor). It owns the socket, which is closed only when the last
// holder lets go, so a descriptor number that Linux hands to a newer client
// can never receive what was meant for this one.
//
// Writes. Every record leaves whole, in one piece, under the client's send
// lock; no other writer's bytes ever fall inside it. Two ways in:
//   Send  writes now, on the calling thread (the connection thread's one-byte
//         answers);
//   Post  writes the record at once when nothing waits before it and the
//         socket takes it whole without waiting; otherwise queues it (or
//         what is left of it) for the client's own writer thread. Records
//         go out in posting order (screen frames; a camera writer later).
//         The screen thread therefore never waits for a slow client.
// A record must be on the wire within the send deadline (about 2 s) of being
// handed over. A failed write, a missed deadline or an overlong queue drops
// the client: both directions of its socket are shut down (its connection
// thread then ends) and every later write fails. A record cut short by a drop
// is the last thing the peer reads.
//
// Threads: every member may be called from any thread. The destructor stops
// and joins the writer thread; it must not run on that thread (it cannot:
// the writer holds no reference).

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

class Client : public std::enable_shared_from_this<Client> {
public:
    using SteadyClock = std::chrono::steady_clock;
    using Body = std::shared_ptr<const std::vector<uint8_t>>;

    static constexpr std::chrono::milliseconds kDefaultSendDeadline{2000};
    // Records waiting for the writer before the client counts as stalled.
    static constexpr size_t kMaxQueuedRecords = 256;
    // The largest head a posted record may have (a screen frame's is 33).
    static constexpr size_t kMaxHeadSize = 40;

    // Takes the connected socket `fd`; `peer` ("host:port") names it in log
    // lines. Starts the writer thread.
    Client(int fd, std::string peer, std::chrono::milliseconds sendDeadline = kDefaultSendDeadline);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int Socket() const { return fd_; }
    const std::string& Peer() const { return peer_; }

    // Writes `bytes` whole before returning. False (and nothing written)
    // once the client is dropped or its sending side closed; false after a
    // failure or missed deadline, which drop the client.
    bool Send(std::span<const uint8_t> bytes);
    // Queues head (at most kMaxHeadSize bytes) followed by body (may be null,
    // shared with other clients, never changed) as one record. False when the
    // client is dropped or its sending side closed, or when the queue is
    // full, which drops the client.
    bool Post(std::span<const uint8_t> head, Body body);

    // Closes the sending side once everything posted before has been
    // written: the peer reads the queued records, then the end of the
    // stream. Later Send and Post calls fail. Returns at once.
    void ShutdownSend();
    // Cuts the client off now: both directions shut down, queued records
    // discarded, later writes fail. Idempotent.
    void Drop();

    bool IsDropped() const { return dropped_.load(); }
    bool IsSendClosed() const { return sendClosed_.load(); }

    // Blocks until every record posted so far is written or discarded, and
    // a requested shutdown is done. For orderly ends and tests.
    void WaitUntilFlushed();

private:
    struct Record {
        std::array<uint8_t, kMaxHeadSize> head{};
        size_t headSize = 0;
        Body body;
        SteadyClock::time_point posted;
        size_t sent = 0;  // bytes already written (a record begun by Post)

        std::span<const uint8_t> HeadBytes() const { return {head.data(), headSize}; }
        std::span<const uint8_t> BodyBytes() const {
            return body ? std::span<const uint8_t>(body->data(), body->size()) : std::span<const uint8_t>();
        }
    };
    enum class WriteResult { Done, Failed, TimedOut };

    void WriterLoop();
    WriteResult WriteWhole(std::span<const uint8_t> head, std::span<const uint8_t> body,
                           SteadyClock::time_point deadline, size_t skip = 0);
    // One non-blocking write of as much as the socket takes now; the bytes
    // written. -1 on a failure (errno set).
    ssize_t WriteNow(std::span<const uint8_t> head, std::span<const uint8_t> body);
    // Post's direct attempt: true when the record went out whole.
    bool TryWriteDirectly(Record& record);
    void DropAfter(WriteResult result, int error);

    const int fd_;
    const std::string peer_;
    const std::chrono::milliseconds sendDeadline_;

    std::atomic<bool> dropped_{false};
    std::atomic<bool> sendClosed_{false};

    std::mutex sendMutex_;  // held for every write and for the final shutdown

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Record> queue_;
    bool writing_ = false;            // a record is being written (by the writer or by Post)
    bool shutdownRequested_ = false;  // ShutdownSend was called
    bool shutdownDone_ = false;
    bool stop_ = false;

    std::thread writer_;
};

}  // namespace capserver
