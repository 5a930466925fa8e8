/*
 * Lays out TI COFF firmware files byte by byte and predicts the DSP memory a loader should end up
 * with. Build first reserves zeroed space for all headers, then appends section data on 4-byte
 * boundaries, relocation entries, symbols and the string table. Only after that does it fill the
 * file, optional and section headers, since they need the offsets found along the way. Cinit keeps
 * both a section's packed data and its record layout, so Image can replay the records after the
 * loadable sections. The version sets the file header size (20 or 22), section header size (40 or
 * 48) and relocation entry size (10 or 12).
 */
#include "tests/support/coff_builder.h"

#include "platform/base/byte_order.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr uint32_t kCopy = 0x10;
constexpr uint32_t kBss = 0x80;
// Image skips any section that carries one of these flags.
constexpr uint32_t kNotLoaded = 0x01 | 0x02 | kCopy;  // DSECT, NOLOAD, COPY
constexpr size_t kInlineName = 8;
constexpr size_t kSymbolEntry = 18;

// AlignUp(13, 8) is 16 and AlignUp(16, 8) stays 16.
size_t AlignUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

// A size override wins over the data length, for example .bss with size 4096 and no data.
uint32_t SizeOf(const CoffSectionSpec& section) { return section.size.value_or(static_cast<uint32_t>(section.data.size())); }

// Both the name and the BSS flag are required; either one alone is not treated as .bss.
bool IsBss(const CoffSectionSpec& section) { return section.name == ".bss" && (section.flags & kBss) != 0; }

void Place(DspImage& image, uint32_t address, const std::vector<uint8_t>& bytes) {
    // address + i wraps at 32 bits. A later Place at the same address overwrites earlier bytes,
    // which Image relies on to let records win over sections.
    for (size_t i = 0; i < bytes.size(); ++i) image[static_cast<uint32_t>(address + i)] = bytes[i];
}

}  // namespace

// Each record takes an 8-byte header plus its data, and the default start is the previous end
// rounded up to 8. Example with two 12-byte records: the first sits at 0 and ends at 20, so next
// is 24. If the second asks for offset 48 (at least 24+16), a filler with 16 bytes of 0xEE goes at
// 24. Offset 32 throws, because 32 is neither 24 nor at least 40.
std::vector<CinitRecordSpec> CinitLayout(const std::vector<CinitRecordSpec>& records) {
    std::vector<CinitRecordSpec> layout;
    size_t end = 0;
    for (const CinitRecordSpec& record : records) {
        const size_t next = AlignUp(end, 8);
        const size_t start = record.offset.value_or(next);
        if (start >= next + 16) {
            // The filler's header at next plus its start-next-8 data bytes end exactly at start.
            layout.push_back({kCinitFillerAddress, std::vector<uint8_t>(start - next - 8, 0xEE), next});
        } else if (start != next) {
            throw std::invalid_argument("a .cinit record offset leaves no room for a filler record");
        }
        layout.push_back({record.address, record.data, start});
        // end is left unaligned; the next iteration rounds it up.
        end = start + 8 + record.data.size();
    }
    return layout;
}

std::vector<uint8_t> CinitData(const std::vector<CinitRecordSpec>& records, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> data;
    for (const CinitRecordSpec& record : CinitLayout(records)) {
        // Fills the alignment gap before each record with 0xEE.
        data.resize(*record.offset, 0xEE);
        data.resize(*record.offset + 8 + record.data.size());
        // Writes the size word and then the address word, always little-endian whatever the file's
        // byte order, since this is target data.
        platform::WriteLe32(data.data() + *record.offset, static_cast<uint32_t>(record.data.size()));
        platform::WriteLe32(data.data() + *record.offset + 4, record.address);
        std::copy(record.data.begin(), record.data.end(), data.begin() + static_cast<ptrdiff_t>(*record.offset + 8));
    }
    // The tail starts at the next multiple of 8 after the last record.
    data.resize(AlignUp(data.size(), 8), 0xEE);
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
}

CoffBuilder& CoffBuilder::Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
}

CoffBuilder& CoffBuilder::TargetId(uint16_t id) {
    targetId_ = id;
    return *this;
}

CoffBuilder& CoffBuilder::OptionalHeader(bool present) {
    optionalHeader_ = present;
    return *this;
}

CoffBuilder& CoffBuilder::Symbols(uint32_t count) {
    symbols_ = count;
    return *this;
}

CoffBuilder& CoffBuilder::Symbol(CoffSymbolSpec symbol) {
    symbolList_.push_back(std::move(symbol));
    return *this;
}

uint32_t CoffBuilder::NextSymbolIndex() const {
    uint32_t index = 0;
    // Each symbol takes 1 + auxEntries table slots; symbols with 0 and 2 aux entries put the next
    // index at 4.
    for (const CoffSymbolSpec& symbol : symbolList_) index += 1u + symbol.auxEntries;
    return index;
}

CoffBuilder& CoffBuilder::StringTable(bool present) {
    stringTable_ = present;
    return *this;
}

CoffBuilder& CoffBuilder::StringTableSizeWord(uint32_t size) {
    stringTableSizeWord_ = size;
    return *this;
}

CoffBuilder& CoffBuilder::Section(CoffSectionSpec section) {
    sections_.push_back({std::move(section), {}});
    return *this;
}

CoffBuilder& CoffBuilder::Cinit(std::vector<CinitRecordSpec> records, std::vector<uint8_t> tail, std::string name) {
    // The COPY flag makes Image skip this section's raw bytes, so only its records reach the
    // image.
    CoffSectionSpec section{.name = std::move(name), .data = CinitData(records, tail), .flags = kCopy};
    // The stored layout includes fillers, so Image also writes their 0xEE bytes at
    // kCinitFillerAddress.
    sections_.push_back({std::move(section), CinitLayout(records)});
    return *this;
}

bool CoffBuilder::HasStringTable() const {
    const bool longNames = std::any_of(sections_.begin(), sections_.end(),
                                       [](const Entry& entry) { return entry.section.name.size() > kInlineName; }) ||
                           std::any_of(symbolList_.begin(), symbolList_.end(),
                                       [](const CoffSymbolSpec& symbol) { return symbol.name.size() > kInlineName; });
    // A string table needs both permission and a reason: a name over 8 bytes or a forced size
    // word.
    return stringTable_ && (longNames || stringTableSizeWord_.has_value());
}

uint32_t CoffBuilder::SymbolCount() const {
    if (!symbolList_.empty()) return NextSymbolIndex();
    // An explicit symbol list wins. Otherwise the Symbols count is used, and failing that, 1 when
    // there is a string table.
    return symbols_.value_or(HasStringTable() ? 1 : 0);
}

void CoffBuilder::Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) const {
    if (order_ == CoffByteOrder::Big) {
        platform::WriteBe16(out.data() + at, value);
    } else {
        platform::WriteLe16(out.data() + at, value);
    }
}

void CoffBuilder::Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) const {
    if (order_ == CoffByteOrder::Big) {
        platform::WriteBe32(out.data() + at, value);
    } else {
        platform::WriteLe32(out.data() + at, value);
    }
}

size_t CoffBuilder::FileHeaderEnd() const {
    // Both COFF0 variants have the 20-byte header; the other versions add a 2-byte target id.
    return version_ == CoffVersion::Coff0 || version_ == CoffVersion::Coff0TargetId ? 20 : 22;
}

size_t CoffBuilder::OptionalHeaderEnd() const { return FileHeaderEnd() + (optionalHeader_ ? 28 : 0); }

size_t CoffBuilder::SectionHeadersEnd() const {
    return OptionalHeaderEnd() + sections_.size() * (version_ == CoffVersion::Coff2 ? 48 : 40);
}

void CoffBuilder::PutSectionHeader(std::vector<uint8_t>& out, size_t at, const CoffSectionSpec& section,
                                   uint32_t rawOffset, uint32_t relocationOffset, uint32_t nameOffset) const {
    if (section.name.size() > kInlineName) {
        // The long-name form relies on the buffer's zero fill for the first word.
        Put32(out, at + 4, nameOffset);  // the first name word stays 0
    } else {
        std::copy(section.name.begin(), section.name.end(), out.begin() + static_cast<ptrdiff_t>(at));
    }
    // The physical and virtual address both get the section address.
    Put32(out, at + 8, section.address);  // physical address
    Put32(out, at + 12, section.address);
    Put32(out, at + 16, SizeOf(section));
    Put32(out, at + 20, rawOffset);
    Put32(out, at + 24, relocationOffset);
    // relocationCount lets the header disagree with the entries actually written.
    const uint32_t relocationCount = section.relocationCount.value_or(static_cast<uint32_t>(section.relocations.size()));
    // COFF2 headers are 48 bytes, with 32-bit count and flags and the page at 46. Older ones are
    // 40 bytes, with 16-bit fields and only the page's low byte at 39.
    if (version_ == CoffVersion::Coff2) {
        Put32(out, at + 32, relocationCount);
        Put32(out, at + 40, section.flags);
        Put16(out, at + 46, section.page);
    } else {
        Put16(out, at + 32, static_cast<uint16_t>(relocationCount));
        Put16(out, at + 36, static_cast<uint16_t>(section.flags));
        out[at + 39] = static_cast<uint8_t>(section.page);
    }
}

void CoffBuilder::PutRelocation(std::vector<uint8_t>& out, size_t at, const CoffRelocationSpec& relocation) const {
    Put32(out, at, relocation.address);
    // A 20-byte file header marks both COFF0 variants. Their entries are 10 bytes with a 16-bit
    // symbol index; other versions use 12 bytes and 32 bits.
    if (FileHeaderEnd() == 20) {  // COFF0
        Put16(out, at + 4, static_cast<uint16_t>(relocation.symbol));
        Put16(out, at + 6, relocation.extra);
        Put16(out, at + 8, relocation.type);
    } else {
        Put32(out, at + 4, static_cast<uint32_t>(relocation.symbol));
        Put16(out, at + 8, relocation.extra);
        Put16(out, at + 10, relocation.type);
    }
}

void CoffBuilder::PutSymbol(std::vector<uint8_t>& out, size_t at, const CoffSymbolSpec& symbol,
                            uint32_t nameOffset) const {
    // Long symbol names use the same zero word plus string table offset as section names.
    if (symbol.name.size() > kInlineName) {
        Put32(out, at + 4, nameOffset);
    } else {
        std::copy(symbol.name.begin(), symbol.name.end(), out.begin() + static_cast<ptrdiff_t>(at));
    }
    Put32(out, at + 8, symbol.value);
    Put16(out, at + 12, static_cast<uint16_t>(symbol.section));
    out[at + 16] = symbol.storageClass;
    out[at + 17] = symbol.auxEntries;
}

std::vector<uint8_t> CoffBuilder::Build() const {
    // The headers are reserved as zeros and filled in last; any field never written stays 0.
    std::vector<uint8_t> out(SectionHeadersEnd(), 0);
    std::vector<uint32_t> rawOffsets;
    for (const Entry& entry : sections_) {
        // A section without raw data takes no file space and gets offset 0.
        if (!entry.section.rawData) {
            rawOffsets.push_back(0);
            continue;
        }
        out.resize(AlignUp(out.size(), 4), 0);
        rawOffsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), entry.section.data.begin(), entry.section.data.end());
    }
    const size_t relocationSize = FileHeaderEnd() == 20 ? 10 : 12;
    std::vector<uint32_t> relocationOffsets;
    for (const Entry& entry : sections_) {
        out.resize(AlignUp(out.size(), 4), 0);
        // Every section's offset is aligned, but the offset recorded is 0 when it has no
        // relocations.
        relocationOffsets.push_back(entry.section.relocations.empty() ? 0 : static_cast<uint32_t>(out.size()));
        for (const CoffRelocationSpec& relocation : entry.section.relocations) {
            out.resize(out.size() + relocationSize);
            PutRelocation(out, out.size() - relocationSize, relocation);
        }
    }
    std::string names;
    // Offsets count from the string table's start, whose first 4 bytes are the size word, so the
    // first long name sits at 4. With ".far_data_tables" first, the next long name lands at 4 + 17
    // = 21. Short names get an offset but add nothing.
    const auto nameOffset = [&names](const std::string& name) {
        const auto offset = static_cast<uint32_t>(4 + names.size());
        if (name.size() > kInlineName) names += name + '\0';
        return offset;
    };
    std::vector<uint32_t> nameOffsets;
    // Section names are registered before symbol names, so they come first in the string table.
    for (const Entry& entry : sections_) nameOffsets.push_back(nameOffset(entry.section.name));
    const uint32_t symbols = SymbolCount();
    const size_t symbolOffset = AlignUp(out.size(), 4);
    // The symbol area is sized by SymbolCount and zero-filled, so aux slots and plain
    // Symbols(count) entries stay all zero.
    out.resize(symbolOffset + symbols * kSymbolEntry, 0);
    size_t symbolAt = symbolOffset;
    for (const CoffSymbolSpec& symbol : symbolList_) {
        PutSymbol(out, symbolAt, symbol, nameOffset(symbol.name));
        // Skips past the symbol's aux slots.
        symbolAt += (1u + symbol.auxEntries) * kSymbolEntry;
    }
    if (HasStringTable()) {
        const size_t at = out.size();
        out.resize(at + 4);
        // The size word counts itself plus the names, unless overridden.
        Put32(out, at, stringTableSizeWord_.value_or(static_cast<uint32_t>(4 + names.size())));
        out.insert(out.end(), names.begin(), names.end());
    }

    // Indexed by CoffVersion's declaration order, so this array must follow the enum's order.
    const uint16_t ids[] = {0x00C0, 0x0099, 0x00C1, 0x00C2};
    Put16(out, 0, ids[static_cast<int>(version_)]);
    Put16(out, 2, static_cast<uint16_t>(sections_.size()));
    Put32(out, 4, 0x5F3A1C00);  // time stamp
    // The symbol table pointer is 0 when there are no symbols.
    Put32(out, 8, symbols > 0 ? static_cast<uint32_t>(symbolOffset) : 0);
    Put32(out, 12, symbols);
    Put16(out, 16, optionalHeader_ ? 28 : 0);
    Put16(out, 18, flags_);
    // Only the 22-byte header has the target id field.
    if (FileHeaderEnd() == 22) Put16(out, 20, targetId_);
    if (optionalHeader_) {
        const size_t at = FileHeaderEnd();
        Put16(out, at, 0x0108);  // magic
        Put16(out, at + 2, 1);   // version
        Put32(out, at + 16, 0x00000400);  // entry point; the rest stays 0
    }
    for (size_t i = 0; i < sections_.size(); ++i) {
        // Uses the same stride as SectionHeadersEnd, so every header lands inside the reserved
        // space.
        const size_t at = OptionalHeaderEnd() + i * (version_ == CoffVersion::Coff2 ? 48 : 40);
        PutSectionHeader(out, at, sections_[i].section, rawOffsets[i], relocationOffsets[i], nameOffsets[i]);
    }
    return out;
}

DspImage CoffBuilder::Image(int32_t relocationAmount) const {
    DspImage image;
    for (const Entry& entry : sections_) {
        const CoffSectionSpec& section = entry.section;
        const bool considered = section.rawData || IsBss(section);
        // Skips empty sections, sections flagged as not loaded, and sections with no file data
        // unless they are .bss.
        if (!considered || SizeOf(section) == 0 || (section.flags & kNotLoaded) != 0) continue;
        std::vector<uint8_t> bytes = IsBss(section) ? std::vector<uint8_t>(SizeOf(section), 0) : section.data;
        // A stated size below the data length truncates the bytes placed: data of 10 with size 4
        // places 4. A larger size places only the data bytes.
        bytes.resize(std::min<size_t>(bytes.size(), SizeOf(section)));
        // Only section contents move by relocationAmount.
        Place(image, section.address + static_cast<uint32_t>(relocationAmount), bytes);
    }
    for (const Entry& entry : sections_) {
        if (!entry.section.rawData) continue;
        // Records go in after every section, unmoved, so they overwrite section bytes at the same
        // addresses.
        for (const CinitRecordSpec& record : entry.records) Place(image, record.address, record.data);
    }
    return image;
}

}  // namespace testsupport
