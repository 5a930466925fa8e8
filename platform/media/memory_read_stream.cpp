/*
 * Serves reads, seeks and size queries from its own copy of the bytes, with one cursor that Read
 * advances and Seek sets.
 */
#include "platform/media/memory_read_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

MediaResult MemoryReadStream::Read(void* buffer, uint32_t size, uint32_t& got) {
    // A position past the end, which Seek allows, reads nothing: got is 0 and the result is still
    // kMediaOk, the interface's sign of the end.
    const uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    got = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    if (got > 0) std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return kMediaOk;
}

MediaResult MemoryReadStream::Seek(int64_t offset, uint32_t origin, uint64_t& position) {
    int64_t base = 0;
    if (origin == kStreamSeekCurrent) {
        base = static_cast<int64_t>(position_);
    } else if (origin == kStreamSeekEnd) {
        base = static_cast<int64_t>(bytes_.size());
    } else if (origin != kStreamSeekSet) {
        return kMediaInvalidArg;
    }
    // Positions stay far below the limits of int64_t: the bytes are in memory.
    if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base) return kMediaInvalidArg;
    // Example: 100 bytes, kStreamSeekEnd and offset -10 give position 90, while offset 5 gives
    // 105, which is kept and only makes Read return 0 bytes.
    position_ = static_cast<uint64_t>(base + offset);
    position = position_;
    return kMediaOk;
}

MediaResult MemoryReadStream::Stat(uint64_t& size) {
    size = bytes_.size();
    return kMediaOk;
}

}  // namespace platform
