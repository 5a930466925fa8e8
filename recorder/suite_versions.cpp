/*
 * Reads the FileVersion text from each sibling program's version block and compares the two texts
 * exactly.
 */
#include "recorder/suite_versions.h"

#include "platform/version/version_info.h"

namespace recorder {

std::optional<std::string> ProgramFileVersion(const std::filesystem::path& program) {
    const auto block = platform::version::ReadVersionBlock(program);
    if (!block) return std::nullopt;
    return block->Query(kFileVersionPath);
}

bool CheckSuiteVersions(const std::filesystem::path& folder) {
    const auto tray = ProgramFileVersion(platform::version::SiblingProgram(folder, "Morvell.exe"));
    // If either program or its version text cannot be read, the result is true, the same as for
    // differing texts.
    if (!tray) return true;
    const auto wizard = ProgramFileVersion(platform::version::SiblingProgram(folder, "Kestrin.exe"));
    if (!wizard) return true;
    return *tray != *wizard;
}

}  // namespace recorder
