#pragma once
// Numbers of TI COFF (versions 0, 1 and 2) for the TMS320C6000, as the
// firmware loader uses them. The layouts are drawn beside their readers:
// file and section headers in coff_headers.h, the string table in
// coff_string_table.h, symbols in coff_symbols.h, relocation entries in
// coff_relocations.h, relocated fields in reloc_fields.h and
// auto-initialisation records in cinit_records.h.

#include <cstddef>
#include <cstdint>

namespace cardlib::coff {

// Version ids, the first field of the file header. A COFF0 file may carry
// the target id itself there.
constexpr uint16_t kCoff0 = 0x00C0;
constexpr uint16_t kCoff1 = 0x00C1;
constexpr uint16_t kCoff2 = 0x00C2;
constexpr uint16_t kTargetC6000 = 0x0099;

// File header flags.
constexpr uint16_t kRelocationStripped = 0x0001;
constexpr uint16_t kExecutable = 0x0002;
constexpr uint16_t kLineNumbersStripped = 0x0004;
constexpr uint16_t kLocalSymbolsStripped = 0x0008;
constexpr uint16_t kLittleEndianTarget = 0x0100;
constexpr uint16_t kBigEndianTarget = 0x0200;

// Section flags.
constexpr uint32_t kSectionDsect = 0x01;
constexpr uint32_t kSectionNoload = 0x02;
constexpr uint32_t kSectionCopy = 0x10;
constexpr uint32_t kSectionText = 0x20;
constexpr uint32_t kSectionBss = 0x80;

// Sizes.
constexpr size_t kFileHeaderRead = 22;  // read whatever the version
constexpr size_t kCoff0FileHeaderSize = 20;
constexpr size_t kFileHeaderSize = 22;
constexpr size_t kOptionalHeaderSize = 28;  // the only optional header that is read
constexpr size_t kSectionHeaderSize = 40;   // COFF0 and COFF1
constexpr size_t kCoff2SectionHeaderSize = 48;
constexpr size_t kSymbolEntrySize = 18;  // auxiliary entries too
constexpr size_t kCoff0RelocationSize = 10;
constexpr size_t kRelocationSize = 12;  // COFF1 and COFF2

// Relocation types the loader knows (reloc_fields.h).
constexpr uint16_t kRelocAbsolute = 0x0000;  // nothing to relocate
constexpr uint16_t kRelocByte = 0x000F;
constexpr uint16_t kRelocWord = 0x0010;
constexpr uint16_t kRelocLong = 0x0011;
constexpr uint16_t kRelocPpFirst = 56;  // the 15-bit PP offsets, 56 to 71
constexpr uint16_t kRelocPpLast = 71;
constexpr uint16_t kRelocC60Pcr21 = 0x0052;  // B
constexpr uint16_t kRelocC60Pcr10 = 0x0053;  // BDEC, BPOS
constexpr uint16_t kRelocC60Lo16 = 0x0054;   // MVK, MVKL
constexpr uint16_t kRelocC60Hi16 = 0x0055;   // MVKH, MVKLH
constexpr uint16_t kRelocC60S16 = 0x0057;    // MVK, signed
constexpr uint16_t kRelocC60Pcr7 = 0x0070;   // ADDKPC
constexpr uint16_t kRelocC60Pcr12 = 0x0071;  // BNOP

}  // namespace cardlib::coff
