#pragma once
// The string table of a COFF file: the long section names. It lies right
// after the symbol table (symbol offset + symbols * 18 bytes):
//
//   offset  size        field
//   0       4           size of the table in bytes, this word included
//   4       size - 4    zero-terminated names
//
// A name's offset counts from the size word.

#include "cardlib/coff_fields.h"
#include "cardlib/file_reader.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace cardlib {

class CoffStringTable {
public:
    // Reads the table of a file with `symbolCount` symbols at
    // `symbolOffset`. A file without symbols, or whose table's size word
    // lies outside the file, has no table, and that is no failure. False
    // (fail the load) when the size word is below 4, the names run past
    // the end of the file, or there is no memory for them.
    bool coff_read_string_table(FileReader& file, const CoffFields& fields, uint32_t symbolOffset,
                                uint32_t symbolCount, std::FILE* progress);

    // The zero-terminated name at `offset`, if the table holds one there.
    std::optional<std::string> Name(uint32_t offset) const;

private:
    std::vector<uint8_t> names_;  // the bytes from offset 4 on
};

}  // namespace cardlib
