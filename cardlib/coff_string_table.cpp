/*
 * Reads the table of long names into memory and looks names up in it. coff_read_string_table fills
 * names_ with everything after the size word, and Name indexes into that copy.
 */
#include "cardlib/coff_string_table.h"

#include "cardlib/coff_format.h"
#include "cardlib/loader_alloc.h"
#include "cardlib/progress.h"

#include <algorithm>

namespace cardlib {

bool CoffStringTable::coff_read_string_table(FileReader& file, const CoffFields& fields, uint32_t symbolOffset,
                                             uint32_t symbolCount, std::FILE* progress) {
    names_.clear();
    if (symbolCount == 0) return true;
    const uint64_t at = uint64_t{symbolOffset} + uint64_t{symbolCount} * coff::kSymbolEntrySize;
    uint8_t sizeWord[4];
    // A size word beyond the file means no table, leaving names_ empty so every lookup misses.
    if (!file.ReadAt(at, sizeWord)) return true;
    const uint32_t size = fields.U32(sizeWord);
    // The size is checked against the file before anything is allocated
    // for it.
    if (size < 4 || at + size > file.Size()) return false;
    Progress(progress, "   %ld symbols.  String table size=%ld\n", static_cast<long>(symbolCount),
             static_cast<long>(size - 4));
    return loader_alloc(names_, size - 4, progress) && file.ReadAt(at + 4, names_);
}

std::optional<std::string> CoffStringTable::Name(uint32_t offset) const {
    // Offsets count from the size word; offset 4 is names_[0], and anything below 4 or past the
    // end misses.
    if (offset < 4 || offset - 4 >= names_.size()) return std::nullopt;
    const auto begin = names_.begin() + (offset - 4);
    const auto end = std::find(begin, names_.end(), 0);
    // A name with no terminator before the end of the table is not returned.
    if (end == names_.end()) return std::nullopt;
    return std::string(begin, end);
}

}  // namespace cardlib
