/*
 * Scans the symbol table once, stepping over auxiliary entries, and records each moving symbol of
 * a relocatable storage class with its section's amount. The records are stored in index order, so
 * coff_find_reloc_symbol can search them by halving. Reading happens only when some section moves
 * or symbols are asked for.
 */
#include "cardlib/coff_symbols.h"

#include "cardlib/coff_format.h"
#include "cardlib/loader_alloc.h"

#include <algorithm>

namespace cardlib {
namespace {

// External, static, external reference, label, static and external label,
// system, block and function symbols.
bool RelocatableClass(uint8_t storageClass) {
    constexpr uint8_t kClasses[] = {2, 3, 5, 6, 20, 21, 23, 100, 101};
    return std::find(std::begin(kClasses), std::end(kClasses), storageClass) != std::end(kClasses);
}

}  // namespace

bool CoffSymbols::coff_read_symbols(FileReader& file, const CoffHeaders& headers, bool loadSymbols) {
    const uint32_t count = headers.symbolCount();
    const auto& sections = headers.sections();
    const bool relocating = std::any_of(sections.begin(), sections.end(),
                                        [](const CoffSection& section) { return section.NeedsRelocation(); });
    // Without a moving section, relocation never asks for a symbol, so nothing needs reading.
    if (count == 0 || (!relocating && !loadSymbols)) return true;
    // The whole table is checked against the file before any of it is
    // read, which also bounds the table of moving symbols.
    if (uint64_t{headers.symbolOffset()} + uint64_t{count} * coff::kSymbolEntrySize > file.Size()) return false;
    // Starts at the smaller of count and kGrowth, so a short table asks for no more than it can
    // hold.
    if (relocating && !loader_realloc(relocSymbols_, std::min<size_t>(count, kGrowth), progress_)) return false;
    const CoffFields fields(headers.swapped());
    for (uint32_t index = 0; index < count;) {
        Symbol symbol;
        if (!coff_read_symbol(file, fields, headers.symbolOffset() + uint64_t{index} * coff::kSymbolEntrySize,
                              symbol)) {
            return false;
        }
        // Example: count 10, index 8, two auxiliary entries would need entries 9 and 10, and 2 >=
        // 2 fails.
        if (symbol.auxEntries >= count - index) return false;
        int32_t amount = 0;
        // Section numbers 0 and below (undefined, absolute, debugging) never move.
        if (symbol.section > 0) {
            if (static_cast<size_t>(symbol.section) > sections.size()) return false;
            // Section numbers start at 1.
            amount = sections[static_cast<size_t>(symbol.section) - 1].relocationAmount;
        }
        if (amount != 0 && RelocatableClass(symbol.storageClass) && !coff_add_reloc_symbol(index, amount)) return false;
        // Auxiliary entries are skipped, never read as symbols.
        index += 1u + symbol.auxEntries;
    }
    return true;
}

bool CoffSymbols::coff_read_symbol(FileReader& file, const CoffFields& fields, uint64_t at, Symbol& symbol) const {
    uint8_t entry[coff::kSymbolEntrySize];
    if (!file.ReadAt(at, entry)) return false;
    symbol.section = static_cast<int16_t>(fields.U16(entry + 12));
    symbol.storageClass = entry[16];
    symbol.auxEntries = entry[17];
    return true;
}

bool CoffSymbols::coff_add_reloc_symbol(uint32_t index, int32_t amount) {
    // Grows by kGrowth only when full, so capacity rises in steps of 128.
    if (relocSymbols_.size() == relocSymbols_.capacity() &&
        !loader_realloc(relocSymbols_, relocSymbols_.capacity() + kGrowth, progress_)) {
        return false;
    }
    relocSymbols_.push_back({index, amount});
    return true;
}

int32_t CoffSymbols::coff_find_reloc_symbol(uint32_t index) const {
    const auto it = std::lower_bound(relocSymbols_.begin(), relocSymbols_.end(), index,
                                     [](const RelocSymbol& symbol, uint32_t wanted) { return symbol.index < wanted; });
    // An index not recorded moves by 0.
    return it != relocSymbols_.end() && it->index == index ? it->amount : 0;
}

}  // namespace cardlib
