#pragma once
// Where a relocation entry's field lies, by relocation type, and how the
// field is read from and written into its container: the 1 to 8 bytes at
// the entry's address, in the target's byte order (little-endian; files
// for big-endian targets are refused). The field is `reloc_field_size` bits
// starting at bit `reloc_field_shift` (bit 0 the container's least
// significant) of a container of `reloc_word_size` bits.
//
//   type                        field    container  moves by
//   kRelocAbsolute              -        -          nothing
//   kRelocByte, Word, Long      8/16/32  the same   the symbol's amount
//   kRelocC60Lo16, S16          16 @ 7   32         the symbol's amount
//   kRelocC60Hi16               16 @ 7   32         the high half of the
//                                                   address whose low half
//                                                   is the entry's extra word
//   kRelocC60Pcr21              21 @ 7   32         (symbol's amount - own
//   kRelocC60Pcr10              10 @ 13  32          section's amount) / 4,
//   kRelocC60Pcr7               7 @ 16   32          a displacement in words
//   kRelocC60Pcr12              12 @ 16  32
//   kRelocPpFirst..PpLast       15 @ 0   64         the symbol's amount; the
//                                                   result must stay in 15
//                                                   bits
//
// Fields other than the PP offsets keep the low bits of their new value,
// as the instructions that hold them do.

#include <cstdint>
#include <span>

namespace cardlib {

enum class RelocKind {
    Unknown,     // a type the loader cannot relocate
    None,        // kRelocAbsolute
    Absolute,
    HighHalf,
    PcRelative,  // in 4-byte units
    PpOffset,    // unsigned, 15 bits, overflow checked
};

RelocKind RelocKindOf(uint16_t type);
// Width and start bit of the field, and the container's width, in bits; 0
// for a type without a field.
unsigned reloc_field_size(uint16_t type);
unsigned reloc_field_shift(uint16_t type);
unsigned reloc_word_size(uint16_t type);

// The `width`-bit field at bit `shift` of `container` (at most 8 bytes,
// shift + width no more than its bits).
uint64_t unpack_field(std::span<const uint8_t> container, unsigned width, unsigned shift);
// Writes the low `width` bits of `value` there, leaving the container's
// other bits.
void pack_field(std::span<uint8_t> container, unsigned width, unsigned shift, uint64_t value);

}  // namespace cardlib
