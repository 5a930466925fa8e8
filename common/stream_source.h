#pragma once
// StreamSource: the receiving side of a byte stream (a connected socket, or
// a scripted one in tests), read the way recv reads.

#include <cstddef>
#include <cstdint>

namespace common {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Waits until at least one byte has arrived, then copies up to `size`
    // bytes to `buffer` (size > 0). Returns the count, 0 at the end of the
    // stream (the peer shut down its sending side), or -1 on an error.
    virtual ptrdiff_t Receive(uint8_t* buffer, size_t size) = 0;
};

// A connected stream socket that the caller owns and closes. Receive may run
// on one thread while another sends on the same socket.
class SocketStreamSource : public StreamSource {
public:
    explicit SocketStreamSource(int fd) : fd_(fd) {}
    ptrdiff_t Receive(uint8_t* buffer, size_t size) override;

private:
    int fd_;
};

enum class ReadStatus {
    Complete,  // all bytes asked for arrived
    Closed,    // the stream ended first
    Error,     // the source failed
};

// Reads exactly `size` bytes, from as many receives as it takes.
ReadStatus ReadExactly(StreamSource& source, uint8_t* buffer, size_t size);

}  // namespace common
