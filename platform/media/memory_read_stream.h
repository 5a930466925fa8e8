#pragma once
// MemoryReadStream: a ReadStream over bytes held in memory (a copy), for
// data that never was a file: fuzz inputs and test data.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/read_stream.h"

namespace platform {

class MemoryReadStream final : public ReadStream {
public:
    MemoryReadStream(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    explicit MemoryReadStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    MediaResult Read(void* buffer, uint32_t size, uint32_t& got) override;
    MediaResult Seek(int64_t offset, uint32_t origin, uint64_t& position) override;
    MediaResult Stat(uint64_t& size) override;

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace platform
