#pragma once
// ZipArchive: a ZIP archive opened for reading (libzip). It lists its
// members and inflates one member at a time into a descriptor. libzip
// checks each member's CRC and size when it has been read to its end, so a
// damaged member fails its extraction.
//
// One thread at a time. Failures throw platform::TextError with libzip's
// reason.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/zip/zip_member.h"

namespace platform::zip {

class ZipArchive {
public:
    // Reads the archive in the open file `fd` from its first byte, through
    // a copy of the descriptor (the caller keeps and closes its own). Throws
    // when it is no ZIP archive or cannot be read.
    explicit ZipArchive(int fd);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Every member, in the central directory's order.
    const std::vector<ZipMember>& Members() const { return members_; }

    // Writes member `index` inflated into `out` at its current position.
    // `progress`, when given, is called after each block with the bytes
    // written so far. Throws when the member cannot be read, is damaged,
    // would grow past its stored size, or a write fails.
    void Extract(uint64_t index, int out, const std::function<void(uint64_t written)>& progress = {});

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::vector<ZipMember> members_;
    std::vector<char> buffer_;
};

}  // namespace platform::zip
