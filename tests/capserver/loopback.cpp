/*
 * Test helpers that connect TCP clients to a loopback port, split a server's byte stream into
 * messages, and record broadcasts sent to a receiver. LoopbackClient reads raw bytes through
 * Receive or whole messages through ReadMessages. Both share one StreamParser, so bytes that
 * ReadMessages read ahead are handed out first by later raw reads. Each wait works from a single
 * deadline and passes only the time left to poll. RecordingReceiver appends each message under a
 * mutex and wakes WaitFor.
 */
#include "tests/capserver/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/base/byte_order.h"

namespace capserver_test {
namespace {

// The value is clamped at zero so that a passed deadline makes poll return at once; a negative
// timeout would make poll wait forever.
int RemainingMs(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

LoopbackClient::LoopbackClient(uint16_t port) : LoopbackClient(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), port) {}

// If socket() failed (fd < 0) or connect fails, fd_ stays -1 and connected() reports false. A
// failed connect also closes the fd passed in.
LoopbackClient::LoopbackClient(int fd, uint16_t port) {
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    // TCP_NODELAY makes small writes, such as the single-byte Send, leave at once rather than
    // being held back to be merged with later data.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fd_ = fd;
}

LoopbackClient::~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
}

void LoopbackClient::Send(std::span<const uint8_t> bytes) {
    // MSG_NOSIGNAL makes a send to a peer that has closed return an error instead of raising
    // SIGPIPE, which would end the test process.
    [[maybe_unused]] const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void LoopbackClient::ShutdownSend() { ::shutdown(fd_, SHUT_WR); }

void LoopbackClient::ShrinkReceiveBuffer(int bytes) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Parser bytes come first: all of them are taken, up to `size` are copied out, and the rest are
// fed back. For example, with 10 pending and size 4 it returns 4 and the parser keeps 6. Otherwise
// it returns -1 on timeout, 0 at end of stream, and retries a recv interrupted by a signal.
ssize_t LoopbackClient::Receive(uint8_t* out, size_t size, int timeoutMs) {
    if (parser_.pending() > 0) {
        std::vector<uint8_t> ahead = parser_.TakePending();
        const size_t take = std::min(size, ahead.size());
        std::copy(ahead.begin(), ahead.begin() + take, out);
        parser_.Feed({ahead.data() + take, ahead.size() - take});
        return static_cast<ssize_t>(take);
    }
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0) return -1;
        const ssize_t got = ::recv(fd_, out, size, 0);
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

// Each Receive gets only the time left to the one deadline, so guardMs bounds the whole read
// rather than each chunk.
std::vector<uint8_t> LoopbackClient::Read(size_t count, int guardMs) {
    std::vector<uint8_t> bytes(count);
    size_t have = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (have < count) {
        const ssize_t got = Receive(bytes.data() + have, count - have, RemainingMs(until));
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

// End of stream and a passed deadline both return the bytes collected so far, and the caller
// cannot tell them apart.
std::vector<uint8_t> LoopbackClient::ReadToEnd(int guardMs) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk(1 << 16);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        const ssize_t got = Receive(chunk.data(), chunk.size(), RemainingMs(until));
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
}

// Unparsed bytes count as data still to read. MSG_PEEK leaves any byte in the socket, and a result
// of 0 means the peer closed in an orderly way.
bool LoopbackClient::AtEnd(int guardMs) {
    if (parser_.pending() > 0) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, guardMs) <= 0) return false;
    uint8_t byte = 0;
    return ::recv(fd_, &byte, 1, MSG_PEEK) == 0;
}

// Buffered bytes are parsed before the socket is read again. Once the parser is broken, the loop
// stops for good.
std::vector<Message> LoopbackClient::ReadMessages(size_t count, int guardMs) {
    std::vector<Message> messages;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    std::vector<uint8_t> chunk(1 << 16);
    while (messages.size() < count && !parser_.broken()) {
        if (auto message = parser_.Next()) {
            messages.push_back(std::move(*message));
            continue;
        }
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, RemainingMs(until)) <= 0) break;
        const ssize_t got = ::recv(fd_, chunk.data(), chunk.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        parser_.Feed({chunk.data(), static_cast<size_t>(got)});
    }
    return messages;
}

// Parsed bytes are dropped only when all of them are consumed, so a partial message at the tail
// keeps its place.
void StreamParser::Feed(std::span<const uint8_t> bytes) {
    if (at_ > 0 && at_ == buffer_.size()) {
        buffer_.clear();
        at_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// The buffer is emptied but broken_ stays as it was.
std::vector<uint8_t> StreamParser::TakePending() {
    std::vector<uint8_t> rest(buffer_.begin() + static_cast<ptrdiff_t>(at_), buffer_.end());
    buffer_.clear();
    at_ = 0;
    return rest;
}

// nullopt means either an incomplete message, where at_ is unchanged so that a later Feed can
// complete it, or an unknown type, which sets broken_ permanently.
std::optional<Message> StreamParser::Next() {
    if (broken_ || pending() == 0) return std::nullopt;
    const uint8_t* at = buffer_.data() + at_;
    Message message;
    message.type = at[0];
    size_t length = 0;
    switch (message.type) {
    case 0x06:
    case 0x07:
        length = 1;
        break;
    case 0x02: {
        if (pending() < 1 + common::index_record::kSize) return std::nullopt;
        common::index_record::Decode(at + 1, message.record);
        // The layout is one type byte, then the record, then record.size payload bytes; for
        // example, a size of 100 gives length = 1 + kSize + 100.
        length = 1 + common::index_record::kSize + message.record.size;
        if (pending() < length) return std::nullopt;
        message.payload.assign(at + 1 + common::index_record::kSize, at + length);
        break;
    }
    default:
        broken_ = true;
        return std::nullopt;
    }
    message.raw.assign(at, at + length);
    at_ += length;
    return message;
}

// The callback runs before the entry is stored and without mutex_ held. p2 is not recorded, and
// the result is always true.
bool RecordingReceiver::OnMessage(int kind, void* p1, int p2) {
    if (onMessage) onMessage(kind, p1);
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({kind, p1});
    }
    changed_.notify_all();
    return true;
}

std::vector<RecordingReceiver::Entry> RecordingReceiver::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<int> RecordingReceiver::Kinds() const {
    std::vector<int> kinds;
    for (const Entry& entry : Entries()) kinds.push_back(entry.kind);
    return kinds;
}

// The predicate recounts on every wakeup. The result is false when the guard passes with fewer
// than `count` matching entries.
bool RecordingReceiver::WaitFor(int kind, size_t count, int guardMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(guardMs), [&] {
        return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                 [&](const Entry& e) { return e.kind == kind; })) >= count;
    });
}

}  // namespace capserver_test
