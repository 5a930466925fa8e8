/*
 * Opens a local file read-only and serves the platform stream's reads, seeks and size over its
 * descriptor, turning system errors into the platform's media result codes. Opening by path and
 * OpenAgain both end in Open(FileDescriptor), which alone checks for a regular file and takes the
 * descriptor. Read, Seek and Stat answer kMediaUnexpected until a descriptor is held.
 */
#include "wmcutter/cro_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace wmcutter {

using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::S_OK;

HRESULT CROStream::Open(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; what is not a
    // regular file is refused right after.
    platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) return platform::MediaResultFromErrno(errno);
    return Open(std::move(file));
}

// The descriptor is stored only after both checks pass, so a refused one leaves file_ as it was.
HRESULT CROStream::Open(platform::FileDescriptor file) {
    if (!file.Valid()) return E_INVALIDARG;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) return platform::MediaResultFromErrno(errno);
    if (!S_ISREG(status.st_mode)) return E_FAIL;
    file_ = std::move(file);
    return S_OK;
}

HRESULT CROStream::OpenAgain(const CROStream& open) {
    if (!open.file_.Valid()) return platform::kMediaUnexpected;
    // A duplicated descriptor would share the position; the descriptor's
    // entry in /proc opens the same file with a new one.
    const std::string self = "/proc/self/fd/" + std::to_string(open.file_.Get());
    platform::FileDescriptor file(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) return platform::MediaResultFromErrno(errno);
    return Open(std::move(file));
}

HRESULT CROStream::Read(void* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    if (!file_.Valid()) return platform::kMediaUnexpected;
    // A read interrupted by a signal is retried. End of file is S_OK with got 0, and a short read
    // is returned as it is, not repeated to fill `size`.
    for (;;) {
        const ssize_t n = ::read(file_.Get(), buffer, size);
        if (n >= 0) {
            got = static_cast<uint32_t>(n);
            return S_OK;
        }
        if (errno != EINTR) return platform::MediaResultFromErrno(errno);
    }
}

HRESULT CROStream::Seek(int64_t offset, uint32_t origin, uint64_t& position) {
    int whence = SEEK_SET;
    // The origin is checked before the file, so an unknown origin gives E_INVALIDARG even while
    // nothing is open.
    switch (origin) {
        case platform::kStreamSeekSet: whence = SEEK_SET; break;
        case platform::kStreamSeekCurrent: whence = SEEK_CUR; break;
        case platform::kStreamSeekEnd: whence = SEEK_END; break;
        default: return E_INVALIDARG;
    }
    if (!file_.Valid()) return platform::kMediaUnexpected;
    const off_t moved = ::lseek(file_.Get(), static_cast<off_t>(offset), whence);
    // On failure `position` is left unchanged. EINVAL, such as a resulting negative position, is
    // reported as E_INVALIDARG.
    if (moved < 0) return errno == EINVAL ? E_INVALIDARG : platform::MediaResultFromErrno(errno);
    position = static_cast<uint64_t>(moved);
    return S_OK;
}

HRESULT CROStream::Stat(uint64_t& size) {
    if (!file_.Valid()) return platform::kMediaUnexpected;
    struct stat status {};
    // The size is read anew on each call, so a file that grows shows its new size.
    if (fstat(file_.Get(), &status) != 0) return platform::MediaResultFromErrno(errno);
    size = static_cast<uint64_t>(status.st_size);
    return S_OK;
}

}  // namespace wmcutter
