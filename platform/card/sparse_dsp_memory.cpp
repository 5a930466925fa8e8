/*
 * Keeps the DSP's memory as a hash map of 4096-byte pages that exist only once something is
 * written to them, each page with a bitset of which bytes were written. Write and Read walk an
 * address range one page piece at a time, so an access may span several pages. A page that is
 * missing reads as kUnwritten. The word calls go through little-endian byte order, and Written()
 * lists only the bytes whose bit is set.
 */
#include "platform/card/sparse_dsp_memory.h"

#include "platform/base/byte_order.h"

#include <algorithm>

namespace platform::card {

void SparseDspMemory::Write(uint32_t address, std::span<const uint8_t> bytes) {
    // The cursor is 64-bit, so an access ending exactly at 2^32 moves the cursor to 2^32 without
    // wrapping to zero.
    uint64_t at = address;
    size_t done = 0;
    while (done < bytes.size()) {
        const uint32_t offset = static_cast<uint32_t>(at % kPageSize);
        // Each step stops at the page boundary: 4 bytes at 0x1FFE go as 2 bytes at offset 4094 of
        // page 1, then 2 bytes at offset 0 of page 2.
        const size_t n = std::min<size_t>(kPageSize - offset, bytes.size() - done);
        auto [it, added] = pages_.try_emplace(static_cast<uint32_t>(at / kPageSize));
        // A new page is filled with kUnwritten, so its untouched bytes read the same as the bytes
        // of a missing page.
        if (added) it->second.bytes.fill(kUnwritten);
        std::copy_n(bytes.data() + done, n, it->second.bytes.data() + offset);
        // The bitset tells a written 0xCD apart from a byte nobody wrote, which Written() depends
        // on.
        for (size_t i = 0; i < n; ++i) it->second.written.set(offset + i);
        at += n;
        done += n;
    }
}

void SparseDspMemory::Read(uint32_t address, std::span<uint8_t> out) const {
    uint64_t at = address;
    size_t done = 0;
    while (done < out.size()) {
        const uint32_t offset = static_cast<uint32_t>(at % kPageSize);
        const size_t n = std::min<size_t>(kPageSize - offset, out.size() - done);
        const auto it = pages_.find(static_cast<uint32_t>(at / kPageSize));
        if (it == pages_.end()) {
            std::fill_n(out.data() + done, n, kUnwritten);
        } else {
            std::copy_n(it->second.bytes.data() + offset, n, out.data() + done);
        }
        at += n;
        done += n;
    }
}

void SparseDspMemory::WriteWord(uint32_t address, uint32_t word) {
    uint8_t bytes[4];
    WriteLe32(bytes, word);
    Write(address, bytes);
}

uint32_t SparseDspMemory::ReadWord(uint32_t address) const {
    uint8_t bytes[4];
    Read(address, bytes);
    return ReadLe32(bytes);
}

std::map<uint32_t, uint8_t> SparseDspMemory::Written() const {
    std::map<uint32_t, uint8_t> written;
    for (const auto& [index, page] : pages_) {
        for (uint32_t i = 0; i < kPageSize; ++i) {
            // The page index is below 2^20, so index * 4096 still fits 32 bits.
            if (page.written.test(i)) written.emplace(index * kPageSize + i, page.bytes[i]);
        }
    }
    return written;
}

}  // namespace platform::card
