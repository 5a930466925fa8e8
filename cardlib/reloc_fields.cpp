/*
 * Looks up each relocation type's field kind, width, start bit and container width in one table.
 * It also reads or writes such a field inside a little-endian container of up to 8 bytes. The
 * whole PP range shares one entry, and any unlisted type gets an all-zero Unknown entry, so every
 * query has an answer. Packing loads the container as a number, replaces the masked bits and
 * stores the bytes back.
 */
#include "cardlib/reloc_fields.h"

#include "cardlib/coff_format.h"

namespace cardlib {
namespace {

struct RelocField {
    uint16_t type;
    RelocKind kind;
    uint8_t size;
    uint8_t shift;
    uint8_t wordSize;
};

constexpr RelocField kFields[] = {
    {coff::kRelocAbsolute, RelocKind::None, 0, 0, 0},
    {coff::kRelocByte, RelocKind::Absolute, 8, 0, 8},
    {coff::kRelocWord, RelocKind::Absolute, 16, 0, 16},
    {coff::kRelocLong, RelocKind::Absolute, 32, 0, 32},
    {coff::kRelocC60Lo16, RelocKind::Absolute, 16, 7, 32},
    {coff::kRelocC60S16, RelocKind::Absolute, 16, 7, 32},
    {coff::kRelocC60Hi16, RelocKind::HighHalf, 16, 7, 32},
    {coff::kRelocC60Pcr21, RelocKind::PcRelative, 21, 7, 32},
    {coff::kRelocC60Pcr10, RelocKind::PcRelative, 10, 13, 32},
    {coff::kRelocC60Pcr7, RelocKind::PcRelative, 7, 16, 32},
    {coff::kRelocC60Pcr12, RelocKind::PcRelative, 12, 16, 32},
};

constexpr RelocField kPpOffset = {0, RelocKind::PpOffset, 15, 0, 64};
constexpr RelocField kUnknown = {0, RelocKind::Unknown, 0, 0, 0};

const RelocField& FieldOf(uint16_t type) {
    // The PP range is checked before the table, so its types need no rows of their own.
    if (type >= coff::kRelocPpFirst && type <= coff::kRelocPpLast) return kPpOffset;
    for (const RelocField& field : kFields) {
        if (field.type == type) return field;
    }
    return kUnknown;
}

// Shifting a 64-bit value by 64 is undefined, so width 64 or more gets the full mask directly.
uint64_t Mask(unsigned width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

// The container as a number: its first byte the least significant.
uint64_t Load(std::span<const uint8_t> container) {
    uint64_t word = 0;
    // Bytes 78 56 34 12 load as 0x12345678.
    for (size_t i = container.size(); i-- > 0;) word = (word << 8) | container[i];
    return word;
}

}  // namespace

RelocKind RelocKindOf(uint16_t type) { return FieldOf(type).kind; }
unsigned reloc_field_size(uint16_t type) { return FieldOf(type).size; }
unsigned reloc_field_shift(uint16_t type) { return FieldOf(type).shift; }
unsigned reloc_word_size(uint16_t type) { return FieldOf(type).wordSize; }

uint64_t unpack_field(std::span<const uint8_t> container, unsigned width, unsigned shift) {
    return (Load(container) >> shift) & Mask(width);
}

void pack_field(std::span<uint8_t> container, unsigned width, unsigned shift, uint64_t value) {
    const uint64_t mask = Mask(width) << shift;
    // The value is shifted and then masked, so its bits above `width` are dropped. For example,
    // width 7, shift 16 and value 0x1FF write 0x7F into bits 16 to 22.
    uint64_t word = (Load(container) & ~mask) | ((value << shift) & mask);
    for (uint8_t& byte : container) {
        byte = static_cast<uint8_t>(word);
        word >>= 8;
    }
}

}  // namespace cardlib
