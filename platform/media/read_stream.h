#pragma once
// ReadStream: the bytes a Windows Media reader reads, as a seekable stream
// with a size (the reading half of a COM stream). The reader owns the stream
// it is given and calls it from one thread at a time.

#include <cstdint>

#include "platform/media/media_result.h"

namespace platform {

// Origins of ReadStream::Seek, with the platform's numbers.
inline constexpr uint32_t kStreamSeekSet = 0;
inline constexpr uint32_t kStreamSeekCurrent = 1;
inline constexpr uint32_t kStreamSeekEnd = 2;

class ReadStream {
public:
    virtual ~ReadStream() = default;

    // Reads up to `size` bytes at the position and moves past them; `got`
    // is what was read, 0 at the end.
    virtual MediaResult Read(void* buffer, uint32_t size, uint32_t& got) = 0;
    // Moves the position by `offset` from `origin`; `position` is the new
    // one. kMediaInvalidArg for any other origin or a position before 0.
    virtual MediaResult Seek(int64_t offset, uint32_t origin, uint64_t& position) = 0;
    // The size of the whole stream in bytes.
    virtual MediaResult Stat(uint64_t& size) = 0;
};

}  // namespace platform
