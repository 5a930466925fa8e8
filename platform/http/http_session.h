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
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class HttpOutcome {
    Ok,         // an acceptable answer, sound as far as it was read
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
    uint64_t bytes = 0;                     // body bytes handed out by Read

    bool ok() const { return outcome == HttpOutcome::Ok; }
};

class HttpSession {
public:
    static constexpr uint32_t kReceiveTimeoutMs = 5000;
    static constexpr int kMaxRedirects = 5;

    // Throws TextError when the library cannot make a handle.
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // GET without a Range header; the body is not read. Ok when the status is
    // 200 or 206 (else BadStatus); contentLength says what the server sent.
    HttpAnswer QueryLength(const std::string& url);

    // Starts a GET with "Range: bytes=first-last" (first <= last, both
    // inclusive) and waits until the answer begins. The answer counts (Ok)
    // only when it is 206 whose Content-Range starts at first, or 200 when
    // first is 0 (its body is then cut after last); otherwise the result is
    // BadRange or BadStatus and no body byte is handed out. After Ok, Read
    // takes the body and End closes the request; a request left open is
    // ended by the next BeginRange or QueryLength, or by the destructor.
    HttpAnswer BeginRange(const std::string& url, uint32_t first, uint32_t last);

    // Copies the next body bytes to `out`, waiting until `size` bytes came
    // or the body ended (its last byte or the range's, a failure, a time-out
    // or an abort). Returns the count; fewer than `size` means the end, and
    // End tells why. At most last - first + 1 bytes are handed out in all.
    // Only a small part of the body is held in memory at a time.
    size_t Read(uint8_t* out, size_t size);

    // Ends the request, dropping whatever was not read. Ok when the body
    // came sound as far as it was read (the server ended it, or the reader
    // stopped early); Failed, TimedOut or Aborted when the transfer broke
    // first. `bytes` counts what Read handed out.
    HttpAnswer End();

    // Any thread: ends the request in progress and makes every later one end
    // with Aborted at once. There is no way back; make a new session instead.
    void Abort();
    bool IsAborted() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
