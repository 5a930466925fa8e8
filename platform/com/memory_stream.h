#pragma once
// An IStream over memory that grows as it is written (what the platform's
// stream on global memory gives). Reads past the end give fewer bytes;
// writes past it fill the gap with zeros.
//
// Threads: one at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/stream.h"

namespace platform::com {

// A new stream holding a copy of `bytes`, positioned at 0; one reference.
HRESULT CreateStreamOnMemory(std::span<const uint8_t> bytes, IStream** stream);
// Every byte of a stream made by CreateStreamOnMemory, whatever its position
// (empty for null or another stream).
std::vector<uint8_t> MemoryStreamBytes(IStream* stream);

}  // namespace platform::com
