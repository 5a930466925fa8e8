#pragma once
// The headers of a TI COFF file: checked, printed as the loader goes, and
// kept for the load. Multi-byte fields are in the file's byte order, which
// the version id shows (coff_fields.h).
//
// File header (COFF0: 20 bytes; COFF1 and COFF2: 22 bytes; 22 bytes are
// read in every case):
//
//   offset  size  field
//   0       2     version id: 0x00C1, 0x00C2; 0x00C0, or the target id
//                 0x0099 itself, for COFF0
//   2       2     number of sections
//   4       4     time stamp
//   8       4     symbol table offset
//   12      4     number of symbols
//   16      2     optional header size; one of 28 bytes is read (u16 magic,
//                 u16 version, six u32), and nothing in it is used
//   18      2     flags (coff_format.h)
//   20      2     COFF1 and COFF2: target id, 0x0099
//
// Section headers follow the optional header, 40 bytes each in COFF0 and
// COFF1, 48 in COFF2:
//
//   field                 COFF0/1 offset, size   COFF2 offset, size
//   name                  0, 8                   0, 8
//   physical address      8, 4                   8, 4
//   virtual address       12, 4                  12, 4
//   size                  16, 4                  16, 4
//   raw data offset       20, 4                  20, 4
//   relocation offset     24, 4                  24, 4
//   line number offset    28, 4                  28, 4
//   relocation count      32, 2                  32, 4
//   line number count     34, 2                  36, 4
//   flags                 36, 2                  40, 4
//   reserved              38, 1                  44, 2 (not swapped)
//   memory page           39, 1                  46, 2

#include "cardlib/coff_section.h"
#include "cardlib/coff_string_table.h"
#include "cardlib/file_reader.h"

#include <cstdio>
#include <vector>

namespace cardlib {

class CoffHeaders {
public:
    // Reads and checks every header and the string table, gives every
    // section `relocationAmount`, and prints the progress lines to
    // `progress` (may be null). False fails the load: a short file, not TI
    // COFF 0, 1 or 2 in either byte order, a big-endian target, a COFF1 or
    // COFF2 target other than the C6000, a bad string table, sections that
    // move in a file whose relocation information was stripped, or no
    // memory for the tables.
    bool coff_read_headers(FileReader& file, int32_t relocationAmount, std::FILE* progress);

    uint16_t version() const { return version_; }
    bool swapped() const { return swapped_; }
    uint16_t flags() const { return flags_; }
    uint32_t symbolOffset() const { return symbolOffset_; }
    uint32_t symbolCount() const { return symbolCount_; }
    const std::vector<CoffSection>& sections() const { return sections_; }

    // COFF0: either id; 20-byte file header, 10-byte relocation entries.
    bool IsCoff0() const { return version_ == coff::kCoff0 || version_ == coff::kTargetC6000; }

private:
    bool ReadFileHeader(FileReader& file);
    bool ReadSections(FileReader& file, std::FILE* progress);
    CoffSection Widen(const uint8_t* header, const CoffFields& fields) const;
    void PrintFileHeader(std::FILE* progress) const;

    uint16_t version_ = 0;
    bool swapped_ = false;
    uint16_t sectionCount_ = 0;
    uint32_t symbolOffset_ = 0;
    uint32_t symbolCount_ = 0;
    uint16_t optionalHeaderSize_ = 0;
    uint16_t flags_ = 0;
    uint16_t targetId_ = 0;
    CoffStringTable strings_;
    std::vector<CoffSection> sections_;
};

}  // namespace cardlib
