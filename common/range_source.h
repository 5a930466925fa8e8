#pragma once
// RangeSource: where the download thread gets a recording's bytes from (the
// HTTP server in the reader; a fake in tests).

#include <cstddef>
#include <cstdint>

namespace common {

class RangeSource {
public:
    virtual ~RangeSource() = default;
    // Reads bytes [first, last] of the recording (first <= last) into `out`,
    // which has room for last - first + 1 bytes. Returns how many arrived, in
    // order from `first`: fewer when the request failed, was aborted or the
    // server had fewer. Called from one thread at a time.
    virtual size_t Fetch(uint32_t first, uint32_t last, uint8_t* out) = 0;
    // Any thread: makes the Fetch in progress, and every later one, return at
    // once.
    virtual void Abort() = 0;
};

}  // namespace common
