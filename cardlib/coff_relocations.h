#pragma once
// The relocation entries of one moving section, applied block by block as
// the section loads. They lie at the section header's relocation offset,
// fields in the file's byte order (coff_fields.h):
//
//   COFF0, 10 bytes          COFF1 and COFF2, 12 bytes
//   0  4  address            0   4  address
//   4  2  symbol index       4   4  symbol index
//   6  2  extra              8   2  extra
//   8  2  type               10  2  type
//
// The address is the field's, among the section's addresses before it
// moves. Symbol index -1 (0xFFFF in COFF0) stands for the section itself,
// which moves by its own amount; any other index names an entry of the
// symbol table, which moves by its amount in CoffSymbols. What each type
// changes is drawn in reloc_fields.h.
//
// Entries are taken in file order, which is address order: an entry for
// bytes already written cannot be applied. One object per section.

#include "cardlib/coff_headers.h"
#include "cardlib/coff_symbols.h"
#include "cardlib/file_reader.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace cardlib {

class CoffRelocations {
public:
    CoffRelocations(FileReader& file, const CoffHeaders& headers, const CoffSection& section,
                    const CoffSymbols& symbols, std::FILE* progress);

    struct BlockResult {
        bool ok = false;
        // Bytes of the block that are relocated. When an entry's field
        // would cross the block's end, the block ends at the multiple of 8
        // before the field; the rest is to be carried to the front of the
        // next block, where the entry is applied.
        size_t used = 0;
    };

    // Applies the entries whose fields lie in `block`, the section's bytes
    // from offset `start` (a multiple of 8). Fails when an entry cannot be
    // read, lies outside the section or before `start`, names a symbol the
    // file does not have, or is of a type the loader cannot relocate; when
    // a branch's target would move by other than whole words; and when a
    // PP offset leaves its 15 bits, printing "PP 15-bit offset overflow at
    // %08lx in section %s" (address and section name).
    BlockResult Block(std::span<uint8_t> block, uint64_t start);

private:
    static constexpr uint32_t kSectionSymbol = 0xFFFFFFFF;

    struct Entry {
        uint32_t address = 0;
        uint32_t symbol = 0;
        uint16_t extra = 0;
        uint16_t type = 0;
        uint64_t offset = 0;  // of the field's container in the section
        size_t bytes = 0;     // of the container
    };

    // Reads and checks the next entry into `next_`.
    bool coff_read_reloc();
    bool coff_apply_reloc(const Entry& entry, std::span<uint8_t> container) const;

    FileReader& file_;
    const CoffHeaders& headers_;
    const CoffSection& section_;
    const CoffSymbols& symbols_;
    std::FILE* progress_;
    uint32_t read_ = 0;  // entries read so far
    std::optional<Entry> next_;  // read, not yet applied
};

}  // namespace cardlib
