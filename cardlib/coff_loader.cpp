#include "cardlib/coff_loader.h"

#include "cardlib/cinit_records.h"
#include "cardlib/progress.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace cardlib {
namespace {

bool Loadable(const CoffSection& section) {
    return section.size != 0 &&
           (section.flags & (coff::kSectionDsect | coff::kSectionNoload | coff::kSectionCopy)) == 0;
}

}  // namespace

bool CoffLoader::Load() {
    try {
        return headers_.Read(file_, progress_) && LoadSections();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CoffLoader::LoadSections() {
    for (const CoffSection& section : headers_.sections()) {
        const bool considered = section.rawDataOffset != 0 || section.IsBss();
        if (!considered || !Loadable(section)) continue;
        Progress(progress_, "   Loading <%s>,\taddr=0x%lx, size=0x%03lx", section.name.c_str(),
                 static_cast<unsigned long>(section.virtualAddress), static_cast<unsigned long>(section.size));
        if (!LoadSectionData(section)) return false;
        Progress(progress_, "\n");
    }
    // Auto-initialisation comes after every section is in place. A `.cinit`
    // section without raw data has no records to read.
    for (const CoffSection& section : headers_.sections()) {
        if (!section.IsCinit() || section.rawDataOffset == 0) continue;
        Progress(progress_, "   Autoinitialization from <%s>", section.name.c_str());
        if (!LoadSectionData(section)) return false;
        Progress(progress_, "\n");
    }
    return true;
}

bool CoffLoader::LoadSectionData(const CoffSection& section) {
    const bool bss = section.IsBss();
    std::optional<CinitRecords> records;
    if (section.IsCinit()) records.emplace(sink_, progress_);
    std::vector<uint8_t> buffer(kBlockSize, 0);
    uint64_t address = section.virtualAddress;
    uint64_t done = 0;
    size_t carried = 0;  // a record header cut by the last block's end, now at the buffer's front
    while (done < section.size) {
        size_t length = static_cast<size_t>(std::min<uint64_t>(section.size - done, kBlockSize));
        if (!bss && !file_.ReadAt(uint64_t{section.rawDataOffset} + done + carried,
                                  std::span(buffer).subspan(carried, length - carried))) {
            return false;
        }
        if (records) {
            const auto result = records->Block(std::span(buffer).first(length), section.size - done - length);
            if (!result.ok) return false;
            carried = length - result.used;
            std::memmove(buffer.data(), buffer.data() + result.used, carried);
            length = result.used;
        } else {
            if (address + length > (uint64_t{1} << 32)) return false;
            if (!sink_.Write(static_cast<uint32_t>(address), std::span(buffer).first(length))) return false;
        }
        address += length;
        Progress(progress_, ".");
        done += length;
    }
    return true;
}

}  // namespace cardlib
