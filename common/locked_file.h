#pragma once
// A raw file held under an advisory whole-file lock (flock) for as long as it
// is open. This is how recordings are shared between processes: writers hold
// the lock exclusively, readers share it, and a holder keeps out everybody
// whose lock would conflict. The lock belongs to this object's own open file
// description, so two objects in one process exclude each other exactly like
// two processes do.
//
// Reads and writes name their file offset (pread/pwrite), so the object keeps
// no file position and several threads may read through one object at once.
// Open, Truncate and Close are for the owner's thread only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/file_descriptor.h"

namespace common {

class LockedFile {
public:
    enum class Access {
        Read,       // existing file, read only
        ReadWrite,  // existing file, read and write
        Write,      // created when missing, write only; content kept until Truncate
    };
    enum class Sharing { Shared, Exclusive };

    LockedFile() = default;
    ~LockedFile();  // closes the file, which releases the lock
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `path` and takes the lock without waiting. False when the file
    // cannot be opened or somebody holds a conflicting lock; nothing is
    // changed on disk then (a file that Write had to create stays, empty).
    // Any file this object held before is closed first.
    bool Open(const std::string& path, Access access, Sharing sharing);
    // Takes over `file`, already open (a file the caller has just created),
    // and takes the lock without waiting. False, with `file` closed, when it
    // holds nothing or the lock cannot be had. Any file held before is
    // closed first.
    bool Adopt(platform::FileDescriptor file, Sharing sharing);
    bool IsOpen() const { return fd_ >= 0; }

    // Cuts the file to length 0. Call it only after Open, so that a file
    // somebody else holds is never truncated.
    bool Truncate();
    // Reads up to `size` bytes at `offset`; returns how many were read. Fewer
    // than `size` means end of file or a read error.
    size_t ReadAt(uint64_t offset, uint8_t* out, size_t size) const;
    // Writes all `size` bytes at `offset`; false when any of them could not
    // be written.
    bool WriteAt(uint64_t offset, const uint8_t* in, size_t size);
    // Bytes from one place in memory, for the gathering WriteAt.
    struct Piece {
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    // Writes the pieces one after another from `offset`, in as few system
    // calls as the system allows; false when any byte could not be written.
    bool WriteAt(uint64_t offset, std::span<const Piece> pieces);
    // The file's current length, or 0 when it cannot be told.
    uint64_t Length() const;
    // Closes the file and releases the lock. False when the system reported
    // an error on closing (data may not have reached the file).
    bool Close();

    // errno of the last failed operation, for diagnostics.
    int lastError() const { return lastError_.load(std::memory_order_relaxed); }

private:
    int fd_ = -1;
    // Atomic because concurrent reads may each record a failure.
    mutable std::atomic<int> lastError_{0};
};

}  // namespace common
