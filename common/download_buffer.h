#pragma once
// DownloadBuffer: the memory a recording read over HTTP is downloaded into,
// one anonymous mapping of the recording's length. The system commits its
// pages only as they are first written, so a long recording of which little
// is played costs little memory.
//
// Every access is checked against the length. The buffer has no lock: the
// download thread writes a range only while nobody reads it, and readers
// read a range only after the download thread has published it (FetchedRanges).

#include <cstddef>
#include <cstdint>

namespace common {

class DownloadBuffer {
public:
    // Throws platform::TextError when the mapping cannot be made (also for a
    // length of 0).
    explicit DownloadBuffer(uint64_t length);
    ~DownloadBuffer();
    DownloadBuffer(const DownloadBuffer&) = delete;
    DownloadBuffer& operator=(const DownloadBuffer&) = delete;

    uint64_t length() const { return length_; }
    bool Holds(uint64_t at, uint64_t size) const { return at <= length_ && size <= length_ - at; }
    // The `size` bytes from `at`, to write into; null when they do not lie
    // inside the buffer.
    uint8_t* Span(uint64_t at, uint64_t size);
    // Copies `size` bytes from `at` to `out`; false, copying nothing, when
    // they do not lie inside the buffer.
    bool Read(uint64_t at, uint8_t* out, size_t size) const;

private:
    uint8_t* bytes_ = nullptr;
    uint64_t length_ = 0;
};

}  // namespace common
