/*
 * Applies one moving section's relocation entries as its bytes pass through in blocks. Block pulls
 * entries one at a time with coff_read_reloc, which reads and checks each entry and turns its
 * address into an offset within the section. Each entry whose container lies wholly in the block
 * goes to coff_apply_reloc. The single pending entry in next_ persists between calls, so an entry
 * read for a later block waits there, and read_ counts entries taken from the file. Successive
 * calls must not move `start` backwards, since an entry before `start` fails.
 */
#include "cardlib/coff_relocations.h"

#include "cardlib/coff_format.h"
#include "cardlib/progress.h"
#include "cardlib/reloc_fields.h"

namespace cardlib {
namespace {

constexpr int64_t kPpOffsetLimit = 0x7FFF;

}  // namespace

CoffRelocations::CoffRelocations(FileReader& file, const CoffHeaders& headers, const CoffSection& section,
                                 const CoffSymbols& symbols, std::FILE* progress)
    : file_(file), headers_(headers), section_(section), symbols_(symbols), progress_(progress) {}

// Loops until the entries run out or one lies beyond the block, so a block with no entries in it
// is returned whole.
CoffRelocations::BlockResult CoffRelocations::Block(std::span<uint8_t> block, uint64_t start) {
    const uint64_t end = start + block.size();
    for (;;) {
        if (!next_) {
            if (read_ == section_.relocationCount) return {true, block.size()};
            if (!coff_read_reloc()) return {};
        }
        const Entry& entry = *next_;
        // The entry's bytes were already handed on in an earlier block and can no longer change.
        if (entry.offset < start) return {};
        // The entry stays in next_ for a later block.
        if (entry.offset >= end) return {true, block.size()};
        // Example: start 0, a 0x4000-byte block, a 4-byte field at 0x3FFE; 0x3FFE + 4 passes
        // 0x4000, so used is 0x3FF8 and 8 bytes carry over.
        if (entry.offset + entry.bytes > end) {
            // Never the section's last block, as every field lies inside
            // the section, so the block is a full one and the cut leaves
            // most of it.
            return {true, static_cast<size_t>((entry.offset - start) & ~uint64_t{7})};
        }
        if (!coff_apply_reloc(entry, block.subspan(static_cast<size_t>(entry.offset - start), entry.bytes))) return {};
        // Clearing the pending entry makes the next pass read a fresh one.
        next_.reset();
    }
}

bool CoffRelocations::coff_read_reloc() {
    const bool coff0 = headers_.IsCoff0();
    const size_t size = coff0 ? coff::kCoff0RelocationSize : coff::kRelocationSize;
    uint8_t bytes[coff::kRelocationSize];
    // Entries are fixed-size, so the nth lies at the relocation offset plus n times the size;
    // COFF0 entry 3 starts 30 bytes in.
    if (!file_.ReadAt(uint64_t{section_.relocationOffset} + uint64_t{read_} * size, std::span(bytes, size))) {
        return false;
    }
    ++read_;
    const CoffFields fields(headers_.swapped());
    Entry entry;
    entry.address = fields.U32(bytes);
    if (coff0) {
        const uint16_t symbol = fields.U16(bytes + 4);
        // The 16-bit section marker is widened to the 32-bit one, so later code tests a single
        // value.
        entry.symbol = symbol == 0xFFFF ? kSectionSymbol : symbol;
        entry.extra = fields.U16(bytes + 6);
        entry.type = fields.U16(bytes + 8);
    } else {
        entry.symbol = fields.U32(bytes + 4);
        entry.extra = fields.U16(bytes + 8);
        entry.type = fields.U16(bytes + 10);
    }
    if (entry.symbol != kSectionSymbol && entry.symbol >= headers_.symbolCount()) return false;
    // Every field lies inside the section, so each is applied in one of
    // its blocks.
    if (entry.address < section_.virtualAddress) return false;
    entry.offset = entry.address - section_.virtualAddress;
    entry.bytes = reloc_word_size(entry.type) / 8;
    // Written as a subtraction so the sum cannot overflow; size 0x100, offset 0xFE, 4 bytes fails
    // as 4 > 2.
    if (entry.offset >= section_.size || entry.bytes > section_.size - entry.offset) return false;
    next_ = entry;
    return true;
}

bool CoffRelocations::coff_apply_reloc(const Entry& entry, std::span<uint8_t> container) const {
    // A symbol that does not move yields 0, so its field is rewritten unchanged.
    const int64_t amount =
        entry.symbol == kSectionSymbol ? section_.relocationAmount : symbols_.coff_find_reloc_symbol(entry.symbol);
    const unsigned width = reloc_field_size(entry.type);
    const unsigned shift = reloc_field_shift(entry.type);
    const uint64_t field = unpack_field(container, width, shift);
    uint64_t moved = 0;
    switch (RelocKindOf(entry.type)) {
        case RelocKind::None:
            return true;
        case RelocKind::Absolute:
            moved = field + static_cast<uint64_t>(amount);
            break;
        case RelocKind::HighHalf:
            // The low half of the address, in the extra word, carries into
            // the high half.
            moved = ((((field << 16) | entry.extra) + static_cast<uint64_t>(amount)) & 0xFFFFFFFF) >> 16;
            break;
        case RelocKind::PcRelative: {
            // The displacement changes only as far as the target moves
            // against the section that holds the branch.
            const int64_t delta = amount - section_.relocationAmount;
            if (delta % 4 != 0) return false;
            // The field counts 4-byte units; a delta of 0x100 adds 0x40.
            moved = field + static_cast<uint64_t>(delta / 4);
            break;
        }
        case RelocKind::PpOffset: {
            const int64_t offset = static_cast<int64_t>(field) + amount;
            if (offset < 0 || offset > kPpOffsetLimit) {
                Progress(progress_, "PP 15-bit offset overflow at %08lx in section %s",
                         static_cast<unsigned long>(entry.address), section_.name.c_str());
                return false;
            }
            moved = static_cast<uint64_t>(offset);
            break;
        }
        case RelocKind::Unknown:  // refused rather than loaded unmoved
            return false;
    }
    pack_field(container, width, shift, moved);
    return true;
}

}  // namespace cardlib
