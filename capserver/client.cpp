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

Client::Client(int fd, std::string peer, std::chrono::milliseconds sendDeadline)
    : fd_(fd), peer_(std::move(peer)), sendDeadline_(sendDeadline) {
    writer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "orv-send");
        WriterLoop();
    });
}

Client::~Client() {
    {
        std::lock_guard lock(queueMutex_);
        stop_ = true;
    }
    queueChanged_.notify_all();
    // A writer waiting for a slow peer wakes at once instead of at its
    // deadline; the peer is being let go in any case.
    ::shutdown(fd_, SHUT_RDWR);
    writer_.join();
    ::close(fd_);
}

bool Client::Send(std::span<const uint8_t> bytes) {
    if (sendClosed_.load()) return false;
    WriteResult result;
    int error = 0;
    {
        std::lock_guard send(sendMutex_);
        // Checked again under the lock: a shutdown done meanwhile must not
        // be followed by a write.
        if (sendClosed_.load()) return false;
        result = WriteWhole(bytes, {}, SteadyClock::now() + sendDeadline_);
        error = errno;
    }
    if (result == WriteResult::Done) return true;
    DropAfter(result, error);
    return false;
}

bool Client::Post(std::span<const uint8_t> head, Body body) {
    if (head.size() > kMaxHeadSize) return false;
    Record record;
    std::copy(head.begin(), head.end(), record.head.begin());
    record.headSize = head.size();
    record.body = std::move(body);
    record.posted = SteadyClock::now();
    bool overflow = false;
    {
        std::unique_lock lock(queueMutex_);
        if (sendClosed_.load()) return false;
        if (queue_.empty() && !writing_) {
            // Nothing is ahead of this record: write it here, saving the
            // writer thread's wake-up for a socket that cannot take it.
            writing_ = true;
            lock.unlock();
            const bool whole = TryWriteDirectly(record);
            lock.lock();
            writing_ = false;
            if (whole) {
                queueChanged_.notify_all();
                return true;
            }
            if (dropped_.load()) return false;
            queue_.push_front(std::move(record));
        } else if (queue_.size() >= kMaxQueuedRecords) {
            overflow = true;
        } else {
            queue_.push_back(std::move(record));
        }
    }
    if (overflow) {
        common::LogFile::Instance()->Write("send queue full, client %s dropped", peer_.c_str());
        Drop();
        return false;
    }
    queueChanged_.notify_all();
    return true;
}

void Client::ShutdownSend() {
    {
        std::lock_guard lock(queueMutex_);
        sendClosed_.store(true);
        shutdownRequested_ = true;
    }
    queueChanged_.notify_all();
}

void Client::Drop() {
    {
        std::lock_guard lock(queueMutex_);
        if (dropped_.exchange(true)) return;
        sendClosed_.store(true);
        queue_.clear();
    }
    // Not under the send lock: this is what wakes a writer blocked on the
    // peer. Its record is cut short; nothing follows it.
    ::shutdown(fd_, SHUT_RDWR);
    queueChanged_.notify_all();
}

bool Client::TryWriteDirectly(Record& record) {
    std::unique_lock send(sendMutex_, std::try_to_lock);
    if (!send.owns_lock() || dropped_.load()) return false;  // the writer takes it
    const ssize_t written = WriteNow(record.HeadBytes(), record.BodyBytes());
    if (written < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return false;
        send.unlock();
        DropAfter(WriteResult::Failed, error);
        return false;
    }
    record.sent = static_cast<size_t>(written);
    return record.sent == record.headSize + record.BodyBytes().size();
}

ssize_t Client::WriteNow(std::span<const uint8_t> head, std::span<const uint8_t> body) {
    iovec parts[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                      {const_cast<uint8_t*>(body.data()), body.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = body.empty() ? 1 : 2;
    return ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void Client::WaitUntilFlushed() {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] {
        const bool drained = queue_.empty() && !writing_;
        return stop_ || dropped_.load() || (drained && (!shutdownRequested_ || shutdownDone_));
    });
}

void Client::WriterLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        // A record that Post is writing goes first: wait for it.
        queueChanged_.wait(lock, [this] {
            return stop_ || (!writing_ && (!queue_.empty() || (shutdownRequested_ && !shutdownDone_ &&
                                                               !dropped_.load())));
        });
        if (stop_) return;
        if (queue_.empty()) {
            // Everything posted before ShutdownSend is out: close the
            // sending side, so the peer reads the end of the stream.
            lock.unlock();
            {
                std::lock_guard send(sendMutex_);
                ::shutdown(fd_, SHUT_WR);
            }
            lock.lock();
            shutdownDone_ = true;
            queueChanged_.notify_all();
            continue;
        }
        Record record = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();

        WriteResult result;
        int error = 0;
        {
            std::lock_guard send(sendMutex_);
            result = WriteWhole(record.HeadBytes(), record.BodyBytes(), record.posted + sendDeadline_, record.sent);
            error = errno;
        }
        if (result != WriteResult::Done) DropAfter(result, error);

        lock.lock();
        writing_ = false;
        queueChanged_.notify_all();
    }
}

Client::WriteResult Client::WriteWhole(std::span<const uint8_t> head, std::span<const uint8_t> body,
                                       SteadyClock::time_point deadline, size_t skip) {
    if (dropped_.load()) {
        errno = EPIPE;
        return WriteResult::Failed;
    }
    // A record begun elsewhere goes on where it stopped.
    const size_t fromHead = std::min(skip, head.size());
    head = head.subspan(fromHead);
    body = body.subspan(std::min(skip - fromHead, body.size()));
    iovec parts[2] = {{const_cast<uint8_t*>(head.data()), head.size()},
                      {const_cast<uint8_t*>(body.data()), body.size()}};
    size_t first = 0;
    while (first < 2) {
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        msghdr message{};
        message.msg_iov = parts + first;
        message.msg_iovlen = 2 - first;
        // Never blocking in the call itself keeps the deadline exact;
        // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
        const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            size_t left = static_cast<size_t>(sent);
            while (left > 0 && first < 2) {
                const size_t take = std::min(left, parts[first].iov_len);
                parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + take;
                parts[first].iov_len -= take;
                left -= take;
                if (parts[first].iov_len == 0) ++first;
            }
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return WriteResult::Failed;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (remaining <= 0) return WriteResult::TimedOut;
        pollfd waitFor{fd_, POLLOUT, 0};
        const int ready = ::poll(&waitFor, 1, static_cast<int>(std::min<long long>(remaining, 60000)));
        if (ready < 0 && errno != EINTR) return WriteResult::Failed;
        // On a timeout the loop tries once more and then finds the deadline
        // passed; on an error or hang-up the next send reports it.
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
