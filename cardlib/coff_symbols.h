#pragma once
// The symbols of a COFF file, as far as relocation needs them: the index
// of every symbol whose section moves, with how far it moves. The symbol
// table lies at the file header's symbol offset, 18 bytes an entry; a
// symbol's auxiliary entries (not used here) follow it and count as
// entries of the table:
//
//   offset  size  field
//   0       8     name (first 4 bytes 0: a string table offset in the next 4)
//   8       4     value
//   12      2     section number: 1 the first section; 0 undefined,
//                 -1 absolute, -2 debugging
//   14      2     type
//   16      1     storage class
//   17      1     number of auxiliary entries
//
// One object per load.

#include "cardlib/coff_headers.h"
#include "cardlib/file_reader.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace cardlib {

class CoffSymbols {
public:
    // The table of moving symbols has room for the smaller of the symbol
    // count and this at first, and this much more whenever it is full.
    static constexpr size_t kGrowth = 128;

    explicit CoffSymbols(std::FILE* progress) : progress_(progress) {}

    // Reads the symbol table when a section moves or `loadSymbols` asks for
    // it; otherwise, and when the file has no symbols, succeeds at once.
    // False fails the load: the table runs past the end of the file, a
    // symbol's auxiliary entries past the end of the table, a symbol names
    // a section the file does not have, or memory runs out.
    bool coff_read_symbols(FileReader& file, const CoffHeaders& headers, bool loadSymbols);

    // How far symbol `index` moves; 0 for a symbol that does not move or is
    // not of a storage class that relocation looks at.
    int32_t coff_find_reloc_symbol(uint32_t index) const;

    size_t size() const { return relocSymbols_.size(); }
    size_t capacity() const { return relocSymbols_.capacity(); }

private:
    struct Symbol {
        int16_t section = 0;
        uint8_t storageClass = 0;
        uint8_t auxEntries = 0;
    };
    struct RelocSymbol {
        uint32_t index;
        int32_t amount;
    };

    bool coff_read_symbol(FileReader& file, const CoffFields& fields, uint64_t at, Symbol& symbol) const;
    // Entries come in rising index order, so the table stays sorted.
    bool coff_add_reloc_symbol(uint32_t index, int32_t amount);

    std::FILE* progress_;
    std::vector<RelocSymbol> relocSymbols_;
};

}  // namespace cardlib
