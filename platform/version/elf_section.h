#pragma once
// Reading one named section of an ELF file, through libelf (whose headers
// stay in elf_section.cpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform::version {

enum class ElfSectionResult {
    Found,      // `bytes` hold the section's contents
    NoFile,     // the file cannot be opened
    NotElf,     // the file is not an ELF file libelf can read
    NoSection,  // no section of that name with contents, or larger than maxSize
};

ElfSectionResult ReadElfSection(const std::filesystem::path& file, std::string_view name, size_t maxSize,
                                std::vector<uint8_t>& bytes);

}  // namespace platform::version
