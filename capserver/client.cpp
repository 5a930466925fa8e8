#include "capserver/client.h"

#include <pthread.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/log_file.h"

namespace capserver {
namespace {

bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

Client::SharedBytes Client::Body::Keep() {
    if (!kept_) kept_ = std::make_shared<const std::vector<uint8_t>>(bytes_.begin(), bytes_.end());
    return kept_;
}

Client::Client(int fd, std::string peer, Limits limits) : fd_(fd), peer_(std::move(peer)), limits_(limits) {
    writer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "orv-send");
        WriterLoop();
    });
}

Client::~Client() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workReady_.notify_all();
    progress_.notify_all();
    // A writer waiting for a slow peer wakes at once instead of at its
    // deadline; the peer is being let go in any case.
    ::shutdown(fd_, SHUT_RDWR);
    writer_.join();
    ::close(fd_);
}

bool Client::Send(std::span<const uint8_t> bytes) {
    Body none;
    return Post(bytes, none);
}

bool Client::Post(std::span<const uint8_t> head, Body& body) {
    if (head.size() > kMaxHeadSize) return false;
    Record record;
    std::copy(head.begin(), head.end(), record.head.begin());
    record.headSize = head.size();
    record.posted = SteadyClock::now();

    std::unique_lock lock(mutex_);
    if (sendClosed_.load()) return false;
    if (!queue_.empty() || writing_) {
        // Others are ahead: this record waits its turn.
        record.body = body.Bytes().empty() ? nullptr : body.Keep();
        if (QueueLocked(std::move(record), false)) return true;
        lock.unlock();
        common::LogFile::Instance()->Write("send queue full, client %s dropped", peer_.c_str());
        Drop();
        return false;
    }

    // Nothing is ahead of this record: take the write turn and write it
    // here, saving the writer thread's wake-up for a socket that cannot
    // take it now.
    writing_ = true;
    lock.unlock();
    const std::span<const uint8_t> bytes = body.Bytes();
    const ssize_t written = WriteNow(head, bytes);
    const int error = errno;
    const size_t total = head.size() + bytes.size();
    if (written >= 0 && static_cast<size_t>(written) == total) {
        lock.lock();
        writing_ = false;
        // A record queued meanwhile waits for the turn given back here.
        if (!queue_.empty() || shutdownRequested_) workReady_.notify_one();
        progress_.notify_all();
        return true;
    }
    if (written < 0 && !IsWouldBlock(error)) {
        lock.lock();
        writing_ = false;
        lock.unlock();
        DropAfter(WriteResult::Failed, error);
        return false;
    }
    // The rest goes first, before anything queued while this write ran.
    record.sent = written > 0 ? static_cast<size_t>(written) : 0;
    if (!bytes.empty()) record.body = body.Keep();
    lock.lock();
    writing_ = false;
    const bool queued = !dropped_.load() && QueueLocked(std::move(record), true);
    lock.unlock();
    workReady_.notify_one();
    if (queued || dropped_.load()) return queued;
    common::LogFile::Instance()->Write("send queue full, client %s dropped", peer_.c_str());
    Drop();
    return false;
}

bool Client::QueueLocked(Record record, bool atFront) {
    const size_t cost = record.Cost();
    if (queuedBytes_ + cost > limits_.maxQueuedBytes) return false;
    queuedBytes_ += cost;
    if (atFront) {
        queue_.push_front(std::move(record));
    } else {
        queue_.push_back(std::move(record));
        workReady_.notify_one();
    }
    return true;
}

void Client::ShutdownSend() {
    std::unique_lock lock(mutex_);
    sendClosed_.store(true);
    shutdownRequested_ = true;
    workReady_.notify_one();
    ShutdownIfDrained(lock);
}

void Client::ShutdownIfDrained(std::unique_lock<std::mutex>& lock) {
    // Everything handed over before is out, and nobody holds the write
    // turn: closing the sending side now cannot cut a record.
    if (!shutdownRequested_ || shutdownDone_ || writing_ || !queue_.empty() || dropped_.load()) return;
    const int error = ::shutdown(fd_, SHUT_WR) == 0 ? 0 : errno;
    shutdownDone_ = true;
    progress_.notify_all();
    if (error == 0) return;
    // A peer that has reset the connection meanwhile, for one. Logged
    // without the lock; the socket closes with its last holder as always.
    lock.unlock();
    common::LogFile::Instance()->Write("shutdown failed %d", error);
    lock.lock();
}

void Client::Drop() {
    {
        std::lock_guard lock(mutex_);
        if (dropped_.exchange(true)) return;
        sendClosed_.store(true);
        queue_.clear();
        queuedBytes_ = 0;
    }
    // Not under the lock: this is what wakes a writer blocked on the peer.
    // Its record is cut short; nothing follows it.
    ::shutdown(fd_, SHUT_RDWR);
    workReady_.notify_all();
    progress_.notify_all();
}

ssize_t Client::WriteNow(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    iovec parts[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                      {const_cast<uint8_t*>(body.data()), body.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = body.empty() ? 1 : 2;
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
    return ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void Client::WaitUntilFlushed() {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [this] {
        const bool drained = queue_.empty() && !writing_;
        return stop_ || dropped_.load() || (drained && (!shutdownRequested_ || shutdownDone_));
    });
}

void Client::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] {
            return stop_ || (!writing_ && !queue_.empty()) ||
                   (!writing_ && shutdownRequested_ && !shutdownDone_ && !dropped_.load());
        });
        if (stop_) return;
        if (queue_.empty()) {
            ShutdownIfDrained(lock);
            continue;
        }
        Record record = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= record.Cost();
        writing_ = true;
        lock.unlock();

        const WriteResult result = WriteWhole(record.HeadBytes(), record.BodyBytes(),
                                              record.posted + limits_.sendDeadline, record.sent);
        const int error = errno;
        if (result != WriteResult::Done) DropAfter(result, error);
        record = {};  // the shared body is let go outside the lock

        lock.lock();
        writing_ = false;
        ShutdownIfDrained(lock);
        progress_.notify_all();
    }
}

Client::WriteResult Client::WriteWhole(std::span<const uint8_t> head, std::span<const uint8_t> body,
                                       SteadyClock::time_point deadline, size_t skip) {
    // A record begun elsewhere goes on where it stopped.
    const size_t fromHead = std::min(skip, head.size());
    head = head.subspan(fromHead);
    body = body.subspan(std::min(skip - fromHead, body.size()));
    while (!head.empty() || !body.empty()) {
        if (dropped_.load()) {
            errno = EPIPE;
            return WriteResult::Failed;
        }
        const ssize_t sent = WriteNow(head, body);
        if (sent >= 0) {
            size_t left = static_cast<size_t>(sent);
            const size_t ofHead = std::min(left, head.size());
            head = head.subspan(ofHead);
            left -= ofHead;
            body = body.subspan(std::min(left, body.size()));
            continue;
        }
        if (!IsWouldBlock(errno)) return WriteResult::Failed;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (remaining <= 0) return WriteResult::TimedOut;
        pollfd waitFor{fd_, POLLOUT, 0};
        // Never blocking in the write itself keeps the deadline exact; on a
        // timeout the loop tries once more and then finds it passed, on an
        // error or hang-up the next write reports it.
        if (::poll(&waitFor, 1, static_cast<int>(std::min<long long>(remaining, 60000))) < 0 && errno != EINTR) {
            return WriteResult::Failed;
        }
    }
    return WriteResult::Done;
}

void Client::DropAfter(WriteResult result, int error) {
    if (dropped_.load()) return;
    if (result == WriteResult::TimedOut) {
        common::LogFile::Instance()->Write("send timed out, client %s dropped", peer_.c_str());
    } else {
        common::LogFile::Instance()->Write("send failed %d, client %s dropped", error, peer_.c_str());
    }
    Drop();
}

}  // namespace capserver
