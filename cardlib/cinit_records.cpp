#include "cardlib/cinit_records.h"

#include "cardlib/progress.h"
#include "platform/base/byte_order.h"

#include <algorithm>

namespace cardlib {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kSizeWord = 4;

}  // namespace

CinitRecords::BlockResult CinitRecords::coff_load_cinit_block(std::span<const uint8_t> block, uint64_t bytesAfter) {
    size_t offset = 0;
    while (offset < block.size()) {
        if (bytesToWrite_ == 0) {
            offset = (offset + 7) & ~size_t{7};
            // Alignment may step over the block's end: nothing is left.
            if (offset >= block.size()) break;
            const size_t left = block.size() - offset;
            if (left < kSizeWord) return EndOfBlock(block, offset, bytesAfter);
            const uint32_t size = platform::ReadLe32(block.data() + offset);
            if (size == 0) return {true, block.size()};  // the rest of the block is ignored
            if (left < kHeaderSize) return EndOfBlock(block, offset, bytesAfter);
            const uint32_t address = platform::ReadLe32(block.data() + offset + kSizeWord);
            offset += kHeaderSize;
            if (size > block.size() - offset + bytesAfter) return {};
            if (uint64_t{address} + size > (uint64_t{1} << 32)) return {};
            bytesToWrite_ = size;
            address_ = address;
        }
        const size_t n = std::min<size_t>(block.size() - offset, bytesToWrite_);
        if (n == 0) break;  // the header filled the block; the data follows in the next
        Progress(progress_, "\n\tLoading <.cinit>,\taddr=0x%lx, size=0x%04lx", static_cast<unsigned long>(address_),
                 static_cast<unsigned long>(bytesToWrite_));
        if (!sink_.mem_write(address_, block.subspan(offset, n))) return {};
        address_ += static_cast<uint32_t>(n);
        bytesToWrite_ -= static_cast<uint32_t>(n);
        offset += n;
    }
    return {true, block.size()};
}

CinitRecords::BlockResult CinitRecords::EndOfBlock(std::span<const uint8_t> block, size_t offset,
                                                    uint64_t bytesAfter) const {
    if (bytesAfter > 0) return {true, offset};
    // The section ends inside a record header. Zero there ends the records
    // as a zero size word would; anything else is a broken record.
    const std::span<const uint8_t> tail = block.subspan(offset);
    const bool zero = std::all_of(tail.begin(), tail.end(), [](uint8_t b) { return b == 0; });
    return {zero, block.size()};
}

}  // namespace cardlib
