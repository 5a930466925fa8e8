#pragma once
// One section header in the loader's one form (COFF2's 48-byte header,
// into which COFF0 and COFF1's 40-byte headers are widened).

#include "cardlib/coff_format.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cardlib {

struct CoffSection {
    // The 8 name bytes as the file holds them. When the first four are 0,
    // the next four are the long name's offset in the string table; the
    // long name itself is kept in `name`, never copied here.
    std::array<uint8_t, 8> inlineName{};
    // The name the progress lines show: the inline name, the long name, or
    // "/<offset>" when the long name cannot be found.
    std::string name;
    uint32_t physicalAddress = 0;
    uint32_t virtualAddress = 0;  // where the section loads
    uint32_t size = 0;
    uint32_t rawDataOffset = 0;  // 0: no raw data in the file
    uint32_t relocationOffset = 0;
    uint32_t lineNumberOffset = 0;
    uint32_t relocationCount = 0;
    uint32_t lineNumberCount = 0;
    uint32_t flags = 0;
    uint16_t reserved = 0;
    uint16_t page = 0;
    // How far the loader moves the section (CoffLoaderSettings).
    int32_t relocationAmount = 0;

    bool NeedsRelocation() const { return relocationAmount != 0; }
    // Where the section loads: its virtual address moved by the amount.
    uint32_t LoadAddress() const { return virtualAddress + static_cast<uint32_t>(relocationAmount); }

    bool HasLongName() const {
        return inlineName[0] == 0 && inlineName[1] == 0 && inlineName[2] == 0 && inlineName[3] == 0;
    }

    // Compares the inline name only, as the loader's special sections are
    // recognised by it.
    bool InlineNameIs(std::string_view text) const {
        return text.size() <= inlineName.size() && std::memcmp(inlineName.data(), text.data(), text.size()) == 0 &&
               (text.size() == inlineName.size() || inlineName[text.size()] == 0);
    }

    bool IsBss() const { return InlineNameIs(".bss") && (flags & coff::kSectionBss) != 0; }
    bool IsCinit() const { return InlineNameIs(".cinit") && (flags & coff::kSectionCopy) != 0; }
};

}  // namespace cardlib
