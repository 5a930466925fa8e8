/*
 * Runs an HTTP server on a loopback port. One accept thread hands each connection to its own
 * thread, which reads the request head, logs it, writes one answer built from the served files and
 * the current Faults, and closes. One mutex guards all shared fields, and one condition variable
 * is signalled on every change that a waiting test or a held answer may need: requests, held
 * counts, permits, stall release and shutdown.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

// Reading of the head stops once it reaches this size, even if no blank line has arrived.
constexpr size_t kMaxHead = 16384;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "bytes=a-b" with both ends given; the only form the reader sends.
bool ParseRange(const std::string& value, uint64_t& first, uint64_t& last) {
    if (value.rfind("bytes=", 0) != 0) return false;
    const std::string range = value.substr(6);
    const size_t dash = range.find('-');
    // Rejects a missing start or end, so "bytes=5-" and "bytes=-5" fail here; stoull throws on
    // text that does not begin with a number or is out of range, and that is caught below.
    if (dash == std::string::npos || dash == 0 || dash + 1 >= range.size()) return false;
    try {
        first = std::stoull(range.substr(0, dash));
        last = std::stoull(range.substr(dash + 1));
    } catch (const std::exception&) {
        return false;
    }
    return first <= last;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free port, which getsockname then
    // reads back into address.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 64) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(wakeFd_) != 0) {
        close(listenFd_);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once every field the accept thread reads has been set.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting down each open connection makes blocked recv and send calls return, so the
        // answer threads can reach Close and end.
        for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    // The byte on the pipe wakes the accept thread's poll, which has no timeout.
    const char wake = 1;
    (void)!write(wakeFd_[1], &wake, 1);
    acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and joined without it, because answer threads take the mutex
        // in Close and would otherwise deadlock the join.
        connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
    close(listenFd_);
    close(wakeFd_[0]);
    close(wakeFd_[1]);
}

void LoopbackHttpServer::Serve(const std::string& path, std::vector<uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // Kept under a leading slash to match the path of the request target; the shared pointer keeps
    // the bytes alive for an answer in progress even if Serve replaces them.
    files_["/" + path] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void LoopbackHttpServer::SetFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    // Each new set of faults starts its own count of early closes, and stalls hold again.
    closedEarly_ = 0;
    stallReleased_ = false;
}

void LoopbackHttpServer::ReleaseStall() {
    {
        std::lock_guard lock(mutex_);
        stallReleased_ = true;
    }
    changed_.notify_all();
}

void LoopbackHttpServer::Permit(size_t count) {
    {
        std::lock_guard lock(mutex_);
        permits_ += count;
    }
    changed_.notify_all();
}

std::vector<HttpRequestLine> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<HttpRequestLine> LoopbackHttpServer::WaitForRequests(size_t count) const {
    std::unique_lock lock(mutex_);
    // Also returns on stopping, so the destructor never leaves a waiter blocked.
    changed_.wait(lock, [&] { return log_.size() >= count || stopping_; });
    return log_;
}

void LoopbackHttpServer::WaitForHeld(size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= count || stopping_; });
}

void LoopbackHttpServer::WaitForStalls(size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stalled_ >= count || stopping_; });
}

void LoopbackHttpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // A readable wake pipe means the destructor has begun, so the loop ends without accepting.
        if (fds[1].revents != 0) return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // stopping_ is set under this lock together with the shutdowns, so a connection accepted
        // after that point is closed here instead of left running unshut.
        if (stopping_) {
            close(fd);
            return;
        }
        openFds_.push_back(fd);
        connections_.emplace_back([this, fd] { Answer(fd); });
    }
}

bool LoopbackHttpServer::Send(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE, so a
        // client that hangs up ends only this answer.
        const ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        p += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// held_ counts answers waiting now, and stalled_ counts every stall so far. A gate wait uses up
// one permit: Permit(2) with three gated answers lets two through. A stall waits on the release
// flag, which stays set, so later stalls pass at once.
bool LoopbackHttpServer::Hold(bool gate) {
    std::unique_lock lock(mutex_);
    ++held_;
    if (!gate) ++stalled_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || (gate ? permits_ > 0 : stallReleased_); });
    --held_;
    if (stopping_) return false;
    if (gate) --permits_;
    return true;
}

void LoopbackHttpServer::Answer(int fd) {
    std::string head;
    char chunk[4096];
    // Reads until the blank line that ends the head, the size cap, or end of stream; body bytes
    // that arrive with the head are ignored.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        head.append(chunk, static_cast<size_t>(got));
    }
    HttpRequestLine request;
    const size_t lineEnd = head.find("\r\n");
    if (lineEnd != std::string::npos) {
        const std::string line = head.substr(0, lineEnd);
        const size_t a = line.find(' ');
        const size_t b = line.find(' ', a + 1);
        if (a != std::string::npos && b != std::string::npos) {
            request.method = line.substr(0, a);
            request.target = line.substr(a + 1, b - a - 1);
        }
        size_t pos = lineEnd + 2;
        while (pos < head.size()) {
            const size_t end = head.find("\r\n", pos);
            // Stops at the empty line after the headers. Only Range is kept, matched without
            // regard to case and with leading spaces stripped; a later Range header replaces an
            // earlier one.
            if (end == std::string::npos || end == pos) break;
            const std::string header = head.substr(pos, end - pos);
            const size_t colon = header.find(':');
            if (colon != std::string::npos && Lower(header.substr(0, colon)) == "range") {
                request.range = header.substr(colon + 1);
                request.range.erase(0, request.range.find_first_not_of(' '));
            }
            pos = end + 2;
        }
    }

    std::shared_ptr<const std::vector<uint8_t>> file;
    // The query is dropped for lookup, so /a.bin?hop=2 finds the file served as a.bin.
    const std::string path = request.target.substr(0, request.target.find('?'));
    bool gated = false;
    {
        std::lock_guard lock(mutex_);
        // Logged before any gate, so WaitForRequests also sees requests that are still held.
        log_.push_back(request);
        gated = faults_.gated;
        auto found = files_.find(path);
        if (found != files_.end()) file = found->second;
    }
    changed_.notify_all();
    // The answer follows the faults in force once the gate opens, so a test
    // can change how a held request is answered.
    if (gated && !Hold(true)) {
        Close(fd);
        return;
    }
    Faults faults;
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
    }

    std::string reply;
    bool withBody = false;
    uint64_t from = 0;
    uint64_t count = 0;
    int hop = 0;
    const size_t hopAt = request.target.find("?hop=");
    // hop counts the redirects already followed. With redirects 2, a first request gets a 302 to
    // ?hop=1, that one a 302 to ?hop=2, and that one the file.
    if (hopAt != std::string::npos) hop = std::atoi(request.target.c_str() + hopAt + 5);
    if (request.method != "GET") {
        reply = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n";
    } else if (faults.status != 0) {
        reply = "HTTP/1.1 " + std::to_string(faults.status) + " Fault\r\nContent-Length: 0\r\n";
    } else if (hop < faults.redirects) {
        const std::string location =
            faults.redirectTo.empty() ? path + "?hop=" + std::to_string(hop + 1) : faults.redirectTo;
        reply = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n";
    } else if (!file) {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    } else {
        uint64_t first = 0;
        uint64_t last = 0;
        const uint64_t size = file->size();
        if (!request.range.empty() && !faults.ignoreRange && ParseRange(request.range, first, last)) {
            // A shifted answer covers as many bytes as asked, from elsewhere.
            const int64_t shift = std::max(faults.rangeStartShift, -static_cast<int64_t>(first));
            // The shift is clamped to -first so the start never drops below zero: with first 100
            // and rangeStartShift -300, the shift becomes -100 and the start becomes 0.
            first += shift;
            last += shift;
            // With a 1000-byte file, bytes=1000-1100 starts past the end and gets 416.
            if (first >= size) {
                reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                        "\r\nContent-Length: 0\r\n";
            } else {
                // The end is clamped to the file: bytes=990-1500 on 1000 bytes sends 990-999, so
                // count is 10.
                last = std::min(last, size - 1);
                withBody = true;
                from = first;
                count = last - first + 1;
                reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                        std::to_string(last) + "/" + std::to_string(size) + "\r\n";
            }
        } else {
            withBody = true;
            count = size;
            reply = "HTTP/1.1 200 OK\r\n";
        }
        if (withBody) {
            // The given text is sent unchanged, even when it disagrees with the bytes that follow.
            if (faults.contentLength) {
                reply += "Content-Length: " + *faults.contentLength + "\r\n";
            } else if (!faults.noContentLength) {
                reply += "Content-Length: " + std::to_string(count) + "\r\n";
            }
        }
    }
    reply += "Connection: close\r\n\r\n";

    const uint8_t* body = withBody ? file->data() : nullptr;
    bool go = true;
    // Without a stall the headers go out whole, and a failed send skips the body.
    if (faults.stallAfter < 0) go = Send(fd, reply.data(), reply.size());
    if (go && faults.stallAfter >= 0) {
        // The headers go out first, then stallAfter body bytes, then nothing.
        go = Send(fd, reply.data(), reply.size());
        // With count 1000 and stallAfter 100, 100 body bytes go out, the answer holds, and the
        // remaining 900 follow from offset from+100 after release.
        const uint64_t before = std::min<uint64_t>(count, static_cast<uint64_t>(faults.stallAfter));
        if (go && before > 0) go = Send(fd, body + from, before);
        // Hold returns false when stopping, which skips the rest of the body and goes straight to
        // Close.
        if (go) go = Hold(false);
        from += before;
        count -= before;
    }
    if (go && count > 0) {
        bool cut = false;
        // Cuts only when closeAfter is less than the bytes left. closedEarly_ is counted under the
        // lock, so concurrent answers share closeTimes: with closeTimes 1, only the first such
        // answer is cut.
        if (faults.closeAfter >= 0 && static_cast<uint64_t>(faults.closeAfter) < count) {
            std::lock_guard lock(mutex_);
            if (closedEarly_ < faults.closeTimes) {
                ++closedEarly_;
                cut = true;
            }
        }
        // The result is not needed, because the connection closes either way.
        Send(fd, body + from, cut ? static_cast<size_t>(faults.closeAfter) : count);
    }
    Close(fd);
}

void LoopbackHttpServer::Close(int fd) {
    std::lock_guard lock(mutex_);
    // Removed from openFds_ under the lock before close, so the destructor never shuts down a
    // descriptor number that has already been freed for reuse.
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

}  // namespace testsupport
