#include "cardlib/coff_headers.h"

#include "cardlib/loader_alloc.h"
#include "cardlib/progress.h"
#include "platform/base/byte_order.h"

#include <algorithm>

namespace cardlib {
namespace {

bool KnownVersion(uint16_t id) {
    return id == coff::kCoff0 || id == coff::kCoff1 || id == coff::kCoff2 || id == coff::kTargetC6000;
}

struct FlagLine {
    uint16_t flag;
    const char* text;
};

constexpr FlagLine kFlagLines[] = {
    {coff::kRelocationStripped, "\tRelocation information was stripped from the file\n"},
    {coff::kExecutable, "\tThe file is executable (it contains no unresolved external references).\n"},
    {coff::kLineNumbersStripped, "\tLine numbers were stripped from the file.\n"},
    {coff::kLocalSymbolsStripped, "\tLocal symbols were stripped from the file.\n"},
    {coff::kLittleEndianTarget, "\tThe target is a little-endian device.\n"},
    {coff::kBigEndianTarget, "\tThe target is a big-endian device.\n"},
};

}  // namespace

bool CoffHeaders::coff_read_headers(FileReader& file, int32_t relocationAmount, std::FILE* progress) {
    if (!ReadFileHeader(file)) return false;
    // Only little-endian targets are loaded.
    if ((flags_ & coff::kBigEndianTarget) != 0) return false;
    if (!IsCoff0()) {
        if (targetId_ != coff::kTargetC6000) return false;
        PrintFileHeader(progress);
    }
    const uint64_t fileHeaderSize = IsCoff0() ? coff::kCoff0FileHeaderSize : coff::kFileHeaderSize;
    if (optionalHeaderSize_ == coff::kOptionalHeaderSize) {
        // Read as the format asks, though nothing in it is used.
        uint8_t optional[coff::kOptionalHeaderSize];
        if (!file.ReadAt(fileHeaderSize, optional)) return false;
    }
    if (!strings_.coff_read_string_table(file, CoffFields(swapped_), symbolOffset_, symbolCount_, progress)) {
        return false;
    }
    if (!ReadSections(file, progress)) return false;
    for (CoffSection& section : sections_) section.relocationAmount = relocationAmount;
    const bool stripped = (flags_ & coff::kRelocationStripped) != 0;
    if (relocationAmount != 0 && stripped && !sections_.empty()) return false;
    Progress(progress, "   %d sections, %s format, %s data\n   %s\n", sectionCount_,
             swapped_ ? "swapped" : "unswapped", "little-E",
             stripped ? "No reloc" : "Relocatable file");
    return true;
}

bool CoffHeaders::ReadFileHeader(FileReader& file) {
    uint8_t header[coff::kFileHeaderRead];
    if (!file.ReadAt(0, header)) return false;
    version_ = platform::ReadLe16(header);
    swapped_ = false;
    if (!KnownVersion(version_)) {
        version_ = platform::ReadBe16(header);
        if (!KnownVersion(version_)) return false;
        swapped_ = true;
    }
    const CoffFields fields(swapped_);
    sectionCount_ = fields.U16(header + 2);
    symbolOffset_ = fields.U32(header + 8);
    symbolCount_ = fields.U32(header + 12);
    optionalHeaderSize_ = fields.U16(header + 16);
    flags_ = fields.U16(header + 18);
    targetId_ = fields.U16(header + 20);
    return true;
}

void CoffHeaders::PrintFileHeader(std::FILE* progress) const {
    Progress(progress, "coff_version:%x\n", version_);
    Progress(progress, "magic number:%x\n", targetId_);
    Progress(progress, "f_flags:%x\n", flags_);
    for (const FlagLine& line : kFlagLines) {
        if ((flags_ & line.flag) != 0) Progress(progress, "%s", line.text);
    }
}

bool CoffHeaders::ReadSections(FileReader& file, std::FILE* progress) {
    const bool coff2 = version_ == coff::kCoff2;
    const size_t entrySize = coff2 ? coff::kCoff2SectionHeaderSize : coff::kSectionHeaderSize;
    const uint64_t start =
        (IsCoff0() ? coff::kCoff0FileHeaderSize : coff::kFileHeaderSize) + uint64_t{optionalHeaderSize_};
    const uint64_t length = uint64_t{sectionCount_} * entrySize;
    // Checked against the file before the table is allocated.
    if (start + length > file.Size()) return false;
    std::vector<uint8_t> table;
    if (!loader_alloc(table, length, progress) || !file.ReadAt(start, table)) return false;
    const CoffFields fields(swapped_);
    sections_.clear();
    if (!loader_realloc(sections_, sectionCount_, progress)) return false;
    for (size_t i = 0; i < sectionCount_; ++i) sections_.push_back(Widen(table.data() + i * entrySize, fields));
    return true;
}

CoffSection CoffHeaders::Widen(const uint8_t* header, const CoffFields& fields) const {
    CoffSection section;
    std::copy_n(header, section.inlineName.size(), section.inlineName.begin());
    section.physicalAddress = fields.U32(header + 8);
    section.virtualAddress = fields.U32(header + 12);
    section.size = fields.U32(header + 16);
    section.rawDataOffset = fields.U32(header + 20);
    section.relocationOffset = fields.U32(header + 24);
    section.lineNumberOffset = fields.U32(header + 28);
    if (version_ == coff::kCoff2) {
        section.relocationCount = fields.U32(header + 32);
        section.lineNumberCount = fields.U32(header + 36);
        section.flags = fields.U32(header + 40);
        section.reserved = platform::ReadLe16(header + 44);
        section.page = fields.U16(header + 46);
    } else {
        section.relocationCount = fields.U16(header + 32);
        section.lineNumberCount = fields.U16(header + 34);
        section.flags = fields.U16(header + 36);
        section.reserved = header[38];
        section.page = header[39];
    }
    if (section.HasLongName()) {
        const uint32_t offset = fields.U32(header + 4);
        // Names serve only the progress lines, so one that cannot be found
        // (no table, or an offset outside it) loads under a placeholder.
        section.name = strings_.Name(offset).value_or("/" + std::to_string(offset));
    } else {
        const auto end = std::find(section.inlineName.begin(), section.inlineName.end(), 0);
        section.name.assign(section.inlineName.begin(), end);
    }
    return section;
}

}  // namespace cardlib
