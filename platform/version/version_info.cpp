/*
 * Reads a program's version block by fetching its ELF section and parsing it, and maps
 * Windows-style program names to files in a folder.
 */
#include "platform/version/version_info.h"

#include "platform/base/text.h"
#include "platform/version/elf_section.h"

namespace platform::version {

std::optional<VersionBlock> ReadVersionBlock(const std::filesystem::path& program) {
    std::vector<uint8_t> bytes;
    if (ReadElfSection(program, kVersionSectionName, kMaxVersionBlockSize, bytes) != ElfSectionResult::Found) {
        return std::nullopt;
    }
    return VersionBlock::Parse(bytes.data(), bytes.size());
}

std::filesystem::path SiblingProgram(const std::filesystem::path& folder, std::string_view windowsName) {
    constexpr std::string_view kExe = ".exe";
    std::string_view name = windowsName;
    // The length test keeps a bare ".exe" whole: "Tool.EXE" becomes "Tool", while "Tool.dll" stays
    // as it is.
    if (name.size() > kExe.size() && EqualsIgnoreAsciiCase(name.substr(name.size() - kExe.size()), kExe)) {
        name.remove_suffix(kExe.size());
    }
    return folder / std::string(name);
}

}  // namespace platform::version
