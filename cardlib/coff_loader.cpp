#include "cardlib/coff_loader.h"

#include "cardlib/cinit_records.h"
#include "cardlib/coff_relocations.h"
#include "cardlib/loader_alloc.h"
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

bool CoffLoader::coff_load() {
    try {
        return headers_.coff_read_headers(file_, settings_.relocationAmount, progress_) &&
               symbols_.coff_read_symbols(file_, headers_, settings_.loadSymbols) && coff_load_sections();
    } catch (const std::bad_alloc&) {
        // The small allocations that do not go through loader_alloc (section
        // names) fail the load the same way: the process goes on.
        ReportOutOfMemory(progress_);
        return false;
    }
}

bool CoffLoader::coff_load_sections() {
    for (const CoffSection& section : headers_.sections()) {
        const bool considered = section.rawDataOffset != 0 || section.IsBss();
        if (!considered || !Loadable(section)) continue;
        Progress(progress_, "   Loading <%s>,\taddr=0x%lx, size=0x%03lx", section.name.c_str(),
                 static_cast<unsigned long>(section.LoadAddress()), static_cast<unsigned long>(section.size));
        if (!coff_load_section_data(section)) return false;
        Progress(progress_, "\n");
    }
    // Auto-initialisation comes after every section is in place. A `.cinit`
    // section without raw data has no records to read.
    for (const CoffSection& section : headers_.sections()) {
        if (!section.IsCinit() || section.rawDataOffset == 0) continue;
        Progress(progress_, "   Autoinitialization from <%s>", section.name.c_str());
        if (!coff_load_section_data(section)) return false;
        Progress(progress_, "\n");
    }
    return true;
}

bool CoffLoader::coff_load_section_data(const CoffSection& section) {
    const bool bss = section.IsBss();
    std::optional<CinitRecords> records;
    if (section.IsCinit()) records.emplace(sink_, progress_);
    std::optional<CoffRelocations> relocations;
    if (section.NeedsRelocation() && section.relocationCount != 0) {
        relocations.emplace(file_, headers_, section, symbols_, progress_);
    }
    std::vector<uint8_t> buffer;
    if (!loader_alloc(buffer, kBlockSize, progress_)) return false;
    uint64_t address = section.LoadAddress();
    uint64_t done = 0;
    // Bytes cut off the end of the last block (a field that crossed it, a
    // `.cinit` record header), now at the buffer's front.
    size_t carried = 0;
    while (done < section.size) {
        size_t length = static_cast<size_t>(std::min<uint64_t>(section.size - done, kBlockSize));
        const std::span<uint8_t> fresh = std::span(buffer).subspan(carried, length - carried);
        if (bss) {
            // Relocation may have changed the zeros of the last block.
            if (relocations) std::fill(fresh.begin(), fresh.end(), 0);
        } else if (!file_.ReadAt(uint64_t{section.rawDataOffset} + done + carried, fresh)) {
            return false;
        }
        size_t used = length;
        if (relocations) {
            const auto result = relocations->Block(std::span(buffer).first(length), done);
            if (!result.ok) return false;
            used = result.used;
        }
        if (records) {
            const auto result =
                records->coff_load_cinit_block(std::span(buffer).first(used), section.size - done - used);
            if (!result.ok) return false;
            used = result.used;
        } else {
            if (address + used > (uint64_t{1} << 32)) return false;
            if (!sink_.mem_write(static_cast<uint32_t>(address), std::span(buffer).first(used))) return false;
        }
        carried = length - used;
        std::memmove(buffer.data(), buffer.data() + used, carried);
        address += used;
        Progress(progress_, ".");
        done += used;
    }
    return true;
}

}  // namespace cardlib
