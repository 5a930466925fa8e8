#pragma once
// HttpSession: the HTTP client the recording reader fetches with. Only GET is
// used, with or without one "Range: bytes=first-last" header, and only the
// status, Content-Length and Content-Range of the answer are read.
//
// One session is one connection handle: it belongs to one thread at a time,
// which makes its requests one after another (the connection is kept between
// them). Abort is the one member that any thread may call, at any time.
//
// Every request:
//   - accepts http and https URLs only, also when a redirect leads elsewhere;
//   - follows at most kMaxRedirects redirects;
//   - fails with TimedOut when nothing arrives for kReceiveTimeoutMs, counted
//     on the installed tick (platform::TickCount) from the request's start
//     and from every byte received;
//   - fails with Aborted at once, without waiting for the network, once
//     Abort has been called.
// Failures are written to the debug output without the URL, so that a
// password in it is never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class HttpOutcome {
    Ok,         // an acceptable answer, delivered in full (or as far as the sink wanted)
    Aborted,    // Abort was called
    TimedOut,   // nothing arrived for the receive time-out
    Failed,     // no connection, a broken transfer, a refused URL or redirect
    BadStatus,  // a status the request cannot use
    BadRange,   // an answer to a range request that does not start where asked
};

const char* HttpOutcomeText(HttpOutcome outcome);

struct HttpAnswer {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;                         // status of the final answer; 0 when none came
    std::optional<uint64_t> contentLength;  // Content-Length of the final answer, when sent
    uint64_t bytes = 0;                     // body bytes handed to the sink

    bool ok() const { return outcome == HttpOutcome::Ok; }
};

class HttpSession {
public:
    static constexpr uint32_t kReceiveTimeoutMs = 5000;
    static constexpr int kMaxRedirects = 5;

    // Receives the body in order, chunk by chunk, as it arrives. Returning
    // false ends the transfer early; the request still counts as Ok.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;

    // Throws TextError when the library cannot make a handle.
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // GET without a Range header; the body is not read. Ok when the status is
    // 200 or 206 (else BadStatus); contentLength says what the server sent.
    HttpAnswer QueryLength(const std::string& url);

    // GET with "Range: bytes=first-last" (first <= last, both inclusive).
    // The answer counts only when it is 206 whose Content-Range starts at
    // first, or 200 when first is 0 (the body is then cut after last);
    // otherwise the result is BadRange or BadStatus and the sink never sees a
    // byte. At most last - first + 1 bytes reach the sink. A body that ends
    // early gives Ok with fewer bytes when the server said so itself
    // (Content-Range or Content-Length), Failed when the connection broke.
    HttpAnswer GetRange(const std::string& url, uint32_t first, uint32_t last, const Sink& sink);

    // Any thread: ends the request in progress and makes every later one end
    // with Aborted at once. There is no way back; make a new session instead.
    void Abort();
    bool IsAborted() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
