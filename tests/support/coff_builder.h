#pragma once
// Builds TI COFF firmware files for the card's firmware loader (versions
// 0, 1 and 2, either byte order), and says what loading one should leave in
// DSP memory. Sections are given as data with their relocation entries;
// `.cinit` sections as records at chosen offsets; symbols one by one. Fields
// are written as the file's version and byte order ask; section data and
// `.cinit` records are the target's (little-endian).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// DSP memory after a load: every byte written, by address.
using DspImage = std::map<uint32_t, uint8_t>;

enum class CoffVersion {
    Coff0,          // id 0x00C0
    Coff0TargetId,  // COFF0 carrying the target id 0x0099 as its id
    Coff1,
    Coff2,
};

enum class CoffByteOrder { Little, Big };

struct CoffRelocationSpec {
    uint32_t address = 0;  // the field's, before the section moves
    int32_t symbol = -1;   // index in the symbol table; -1 the section itself
    uint16_t type = 0;
    uint16_t extra = 0;
};

struct CoffSymbolSpec {
    std::string name;  // longer than 8 bytes: kept in the string table
    uint32_t value = 0;
    int16_t section = 0;  // 1 the first section; 0 undefined, -1 absolute
    uint8_t storageClass = 2;
    uint8_t auxEntries = 0;  // entries of zeros after it
};

struct CoffSectionSpec {
    std::string name;  // longer than 8 bytes: kept in the string table
    uint32_t address = 0;
    std::vector<uint8_t> data;      // the raw data in the file
    std::optional<uint32_t> size;   // the header's size when not data.size()
    uint32_t flags = 0;             // COFF section flags (0x10 COPY, 0x80 BSS, ...)
    bool rawData = true;            // false: raw data offset 0, nothing in the file
    uint16_t page = 0;
    std::vector<CoffRelocationSpec> relocations;  // written after all raw data
    std::optional<uint32_t> relocationCount;      // the header's count when not relocations.size()
};

struct CinitRecordSpec {
    uint32_t address = 0;
    std::vector<uint8_t> data;
    // Where the record's header starts in the section: the next multiple
    // of 8 after the previous record (the default), or a multiple of 8 at
    // least 16 further, the gap then filled by a filler record.
    std::optional<uint32_t> offset;
};

// Filler records write 0xEE bytes here.
constexpr uint32_t kCinitFillerAddress = 0x00F00000;

// The records as they lie in the section, fillers included.
std::vector<CinitRecordSpec> CinitLayout(const std::vector<CinitRecordSpec>& records);

// A `.cinit` section's data: the records (CinitLayout), each on a multiple
// of 8 with 0xEE between, then `tail` at the next multiple of 8 (by default
// a zero size word).
std::vector<uint8_t> CinitData(const std::vector<CinitRecordSpec>& records,
                               const std::vector<uint8_t>& tail = {0, 0, 0, 0});

class CoffBuilder {
public:
    static constexpr uint16_t kDefaultFlags = 0x0001 | 0x0002 | 0x0100;  // stripped, executable, little-endian

    CoffBuilder(CoffVersion version, CoffByteOrder order) : version_(version), order_(order) {}

    CoffBuilder& Flags(uint16_t flags);
    CoffBuilder& TargetId(uint16_t id);
    CoffBuilder& OptionalHeader(bool present);  // 28 bytes, present by default
    // Symbol entries (18 zero bytes each) before the string table. By
    // default 1 when the file has a string table, else 0.
    CoffBuilder& Symbols(uint32_t count);
    // A symbol, in place of the zero entries; the next one's index is
    // NextSymbolIndex().
    CoffBuilder& Symbol(CoffSymbolSpec symbol);
    uint32_t NextSymbolIndex() const;
    // A string table is written when a long name needs one, unless turned
    // off here.
    CoffBuilder& StringTable(bool present);
    CoffBuilder& StringTableSizeWord(uint32_t size);  // instead of the true size
    CoffBuilder& Section(CoffSectionSpec section);
    // A `.cinit` section (COPY) holding `records`, whose data the image
    // holds after the loadable sections.
    CoffBuilder& Cinit(std::vector<CinitRecordSpec> records, std::vector<uint8_t> tail = {0, 0, 0, 0},
                       std::string name = ".cinit");

    std::vector<uint8_t> Build() const;
    // What loading the file should leave in DSP memory: every loadable
    // section in order (`.bss` as zeros) moved by `relocationAmount`, then
    // the records of every section added with Cinit. Relocated fields are
    // left as the file holds them.
    DspImage Image(int32_t relocationAmount = 0) const;

    // Where each part of the built file ends.
    size_t FileHeaderEnd() const;
    size_t OptionalHeaderEnd() const;
    size_t SectionHeadersEnd() const;

private:
    struct Entry {
        CoffSectionSpec section;
        std::vector<CinitRecordSpec> records;
    };

    bool HasStringTable() const;
    uint32_t SymbolCount() const;
    void PutRelocation(std::vector<uint8_t>& out, size_t at, const CoffRelocationSpec& relocation) const;
    void PutSymbol(std::vector<uint8_t>& out, size_t at, const CoffSymbolSpec& symbol, uint32_t nameOffset) const;
    void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) const;
    void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) const;
    void PutSectionHeader(std::vector<uint8_t>& out, size_t at, const CoffSectionSpec& section, uint32_t rawOffset,
                          uint32_t relocationOffset, uint32_t nameOffset) const;

    CoffVersion version_;
    CoffByteOrder order_;
    uint16_t flags_ = kDefaultFlags;
    uint16_t targetId_ = 0x0099;
    bool optionalHeader_ = true;
    std::optional<uint32_t> symbols_;
    std::vector<CoffSymbolSpec> symbolList_;
    bool stringTable_ = true;
    std::optional<uint32_t> stringTableSizeWord_;
    std::vector<Entry> sections_;
};

}  // namespace testsupport
