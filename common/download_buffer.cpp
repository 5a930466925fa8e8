/*
 * Backs the buffer with one private anonymous mapping of the full length, which the destructor
 * unmaps. Span and Read both go through Holds, so a range outside the buffer yields null or false
 * and never touches memory.
 */
#include "common/download_buffer.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/text_error.h"

namespace common {

DownloadBuffer::DownloadBuffer(uint64_t length) : length_(length) {
    // mmap rejects a length of 0, so that case is refused first with its own message.
    if (length == 0) throw platform::TextError("download buffer: a recording of length 0");
    // MAP_NORESERVE: pages are committed when first touched, not up front.
    void* bytes = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (bytes == MAP_FAILED) {
        throw platform::TextError("download buffer: cannot map " + std::to_string(length) +
                                  " bytes: " + std::strerror(errno));
    }
    bytes_ = static_cast<uint8_t*>(bytes);
}

DownloadBuffer::~DownloadBuffer() { munmap(bytes_, length_); }

uint8_t* DownloadBuffer::Span(uint64_t at, uint64_t size) { return Holds(at, size) ? bytes_ + at : nullptr; }

bool DownloadBuffer::Read(uint64_t at, uint8_t* out, size_t size) const {
    if (!Holds(at, size)) return false;
    std::memcpy(out, bytes_ + at, size);
    return true;
}

}  // namespace common
