#pragma once
// The auto-initialisation records of one `.cinit` section, carried out as
// the section's blocks arrive: each record's data goes straight to its DSP
// address. Records follow one another, each starting on a multiple of 8
// bytes from the start of the section (blocks start on such a multiple
// too); fields are little-endian, the target's order:
//
//   offset  size  field
//   0       4     data size in bytes; 0 ends the records of the block
//   4       4     DSP address of the data
//   8       size  the data
//
// A record's data may run on into the next block. One object per section.

#include "cardlib/dsp_memory_sink.h"

#include <cstdint>
#include <cstdio>
#include <span>

namespace cardlib {

class CinitRecords {
public:
    CinitRecords(DspMemorySink& sink, std::FILE* progress) : sink_(sink), progress_(progress) {}

    struct BlockResult {
        bool ok = false;
        // Bytes of the block used. A record header cut by the block's end
        // is left over, to be carried to the front of the next block.
        size_t used = 0;
    };

    // Carries out the records in `block`, followed in the section by
    // `bytesAfter` more bytes. Fails when a write fails, a record runs past
    // the section's end or past address 2^32, or the section ends in a
    // piece of a record header that is not zero.
    BlockResult coff_load_cinit_block(std::span<const uint8_t> block, uint64_t bytesAfter);

private:
    BlockResult EndOfBlock(std::span<const uint8_t> block, size_t offset, uint64_t bytesAfter) const;

    DspMemorySink& sink_;
    std::FILE* progress_;
    // The record in progress.
    uint32_t bytesToWrite_ = 0;
    uint32_t address_ = 0;
};

}  // namespace cardlib
