#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the HTTP client and the
// recording reader. It serves byte strings by path, answers GET with or
// without "Range: bytes=a-b", logs every request, and misbehaves on demand
// (the fault switches). Each connection carries one request and is closed
// after the answer. Written on plain sockets because the faults need control
// of every byte sent.
//
// Thread use: any test thread may call any member; answers are made on one
// thread per connection, all joined by the destructor.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpRequestLine {
    std::string method;
    std::string target;  // as sent, with any query
    std::string range;   // value of the Range header, empty when none
};

class LoopbackHttpServer {
public:
    struct Faults {
        bool ignoreRange = false;             // answer 200 with the whole body
        int64_t rangeStartShift = 0;          // answer 206 for (start + shift), and send those bytes
        int status = 0;                       // answer every request with this status and no body
        bool noContentLength = false;         // no Content-Length; the body ends with the connection
        std::optional<std::string> contentLength;  // this Content-Length text instead of the true one
        int64_t closeAfter = -1;              // close the connection after this many body bytes...
        int closeTimes = 1 << 30;             // ...this many times in all
        int64_t stallAfter = -1;              // after the headers and this many body bytes, hold
                                              // the answer until ReleaseStall or the destructor
        int redirects = 0;                    // answer this many redirects before the content
        std::string redirectTo;               // Location of every redirect instead of the next hop
        bool gated = false;                   // each answer waits for one Permit
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves `bytes` at "/" + path.
    void Serve(const std::string& path, std::vector<uint8_t> bytes);
    std::string Url(const std::string& path) const;
    uint16_t port() const { return port_; }

    void SetFaults(const Faults& faults);
    void ReleaseStall();  // lets held answers go on; later answers do not stall
    void Permit(size_t count = 1);

    std::vector<HttpRequestLine> Requests() const;
    // Blocks until at least `count` requests have arrived; returns the log.
    std::vector<HttpRequestLine> WaitForRequests(size_t count) const;
    // Blocks until `count` answers stand held by a stall or the gate.
    void WaitForHeld(size_t count) const;
    // Blocks until `count` answers have stalled in all.
    void WaitForStalls(size_t count) const;

private:
    void AcceptLoop();
    void Answer(int fd);
    bool Hold(bool gate);  // false when the server is stopping
    bool Send(int fd, const void* data, size_t size);
    void Close(int fd);

    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool stallReleased_ = false;
    size_t permits_ = 0;
    size_t held_ = 0;
    size_t stalled_ = 0;
    int closedEarly_ = 0;
    Faults faults_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files_;
    std::vector<HttpRequestLine> log_;
    std::vector<std::thread> connections_;
    std::vector<int> openFds_;
};

}  // namespace testsupport
