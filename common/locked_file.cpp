/*
 * Wraps one POSIX descriptor that is kept only when a non-blocking flock on it succeeds. Open and
 * Adopt first close any earlier file, then lock the new descriptor and store it in fd_ only after
 * the lock is held, so fd_ is either -1 or a locked file. Reads and writes go through pread and
 * pwritev at given offsets, retrying interrupted and short transfers. Each failure stores errno in
 * lastError_.
 */
#include "common/locked_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace common {

LockedFile::~LockedFile() { Close(); }

// The source is left with fd_ -1, so its destructor closes nothing.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lastError_(other.lastError_.load()) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        lastError_ = other.lastError_.load();
    }
    return *this;
}

bool LockedFile::Open(const std::string& path, Access access, Sharing sharing) {
    Close();
    int flags = O_CLOEXEC;
    switch (access) {
        case Access::Read: flags |= O_RDONLY; break;
        case Access::ReadWrite: flags |= O_RDWR; break;
        // No O_TRUNC here: the lock must be ours before any byte is dropped,
        // or creating over a recording that a player holds would destroy it.
        case Access::Write: flags |= O_WRONLY | O_CREAT; break;
    }
    platform::FileDescriptor file(::open(path.c_str(), flags, 0666));
    if (!file.Valid()) {
        lastError_ = errno;
        return false;
    }
    return Adopt(std::move(file), sharing);
}

bool LockedFile::Adopt(platform::FileDescriptor file, Sharing sharing) {
    Close();
    if (!file.Valid()) {
        lastError_ = EBADF;
        return false;
    }
    // LOCK_NB makes flock fail at once when a conflicting lock is held, instead of waiting for it.
    const int lock = (sharing == Sharing::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int result;
    do {
        result = ::flock(file.Get(), lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        lastError_ = errno;
        return false;
    }
    // Ownership leaves the FileDescriptor only after the lock is taken.
    fd_ = file.Release();
    return true;
}

bool LockedFile::Truncate() {
    if (fd_ < 0) return false;
    if (::ftruncate(fd_, 0) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

size_t LockedFile::ReadAt(uint64_t offset, uint8_t* out, size_t size) const {
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < size) {
        // Loops because pread may return fewer bytes than asked for. A return of 0 means end of
        // file; an error other than EINTR ends the read with the count so far.
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool LockedFile::WriteAt(uint64_t offset, const uint8_t* in, size_t size) {
    const Piece piece{in, size};
    return WriteAt(offset, std::span<const Piece>(&piece, 1));
}

bool LockedFile::WriteAt(uint64_t offset, std::span<const Piece> pieces) {
    if (fd_ < 0) return false;
    std::vector<iovec> vectors;
    vectors.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
    while (!pieces.empty()) {
        // At most IOV_MAX pieces go to one call; a short write continues
        // inside the piece it stopped in.
        const std::span<const Piece> batch = pieces.first(std::min<size_t>(pieces.size(), IOV_MAX));
        pieces = pieces.subspan(batch.size());
        vectors.clear();
        for (const Piece& piece : batch) {
            // Empty pieces are dropped, so every vector passed on has bytes to write.
            if (piece.size != 0) vectors.push_back({const_cast<uint8_t*>(piece.data), piece.size});
        }
        size_t first = 0;
        while (first < vectors.size()) {
            const ssize_t n = ::pwritev(fd_, vectors.data() + first, static_cast<int>(vectors.size() - first),
                                        static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                lastError_ = errno;
                return false;
            }
            // A write of no bytes is reported as EIO, which keeps the loop from retrying forever.
            if (n == 0) {
                lastError_ = EIO;
                return false;
            }
            offset += static_cast<uint64_t>(n);
            // Consumes the written bytes across vectors. Example: vectors of 10 and 20 bytes with
            // n = 15 finish the first vector and leave the second at 15 bytes from its sixth byte.
            for (size_t left = static_cast<size_t>(n); left != 0;) {
                iovec& vector = vectors[first];
                const size_t step = std::min(left, vector.iov_len);
                vector.iov_base = static_cast<uint8_t*>(vector.iov_base) + step;
                vector.iov_len -= step;
                left -= step;
                if (vector.iov_len == 0) ++first;
            }
        }
    }
    return true;
}

uint64_t LockedFile::Length() const {
    struct stat status {};
    // A closed object or a failed fstat both give 0, the same as an empty file.
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

bool LockedFile::Close() {
    if (fd_ < 0) return true;
    // close() releases the lock with the descriptor; it is not retried on
    // EINTR because the descriptor is gone either way on Linux.
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

}  // namespace common
