/*
 * Opens a file read-only and records its size once, at open. Later positioned reads are bounded by
 * that recorded size.
 */
#include "cardlib/posix_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cardlib {

int PosixFileReader::Open(const char* path) {
    platform::FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return errno;
    struct stat status {};
    // If the open or the fstat fails, `fd_` and `size_` keep their earlier values.
    if (::fstat(fd.Get(), &status) != 0) return errno;
    size_ = static_cast<uint64_t>(status.st_size);
    fd_ = std::move(fd);
    return 0;
}

bool PosixFileReader::ReadAt(uint64_t offset, std::span<uint8_t> out) {
    if (offset > size_ || out.size() > size_ - offset) return false;
    size_t done = 0;
    while (done < out.size()) {
        // A pread may return fewer bytes than asked, so the loop resumes at `offset + done`.
        const ssize_t n = ::pread(fd_.Get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the file ended before the requested range, for example when it got
        // shorter than the size seen at open.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace cardlib
