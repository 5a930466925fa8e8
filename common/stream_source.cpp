#include "common/stream_source.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace common {

ptrdiff_t SocketStreamSource::Receive(uint8_t* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

ReadStatus ReadExactly(StreamSource& source, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ptrdiff_t n = source.Receive(buffer + done, size - done);
        if (n == 0) return ReadStatus::Closed;
        // A source that claims more than it was asked for is as broken as
        // one that fails.
        if (n < 0 || static_cast<size_t>(n) > size - done) return ReadStatus::Error;
        done += static_cast<size_t>(n);
    }
    return ReadStatus::Complete;
}

}  // namespace common
