/*
 * Closing and full-write helpers for owned POSIX descriptors.
 */
#include "platform/base/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool FileDescriptor::Close() {
    // fd_ is -1 before close runs, so a failed close is never tried again.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A partial write loops on the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace platform
