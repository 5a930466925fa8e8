#pragma once
// The version block of a program file, as the system read it from sibling
// programs: GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue
// folded into two calls. Any thread.

#include "platform/version/version_block.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::version {

// The program's version block; none when the file is missing, is not an ELF
// file, has no ".kvd_version" section, or the section is not a well-formed
// block.
std::optional<VersionBlock> ReadVersionBlock(const std::filesystem::path& program);

// Where a sibling program named in the system's way ("Morvell.exe") lies in
// `folder`: programs here carry no ".exe", so a trailing ".exe" (any case)
// is dropped.
std::filesystem::path SiblingProgram(const std::filesystem::path& folder, std::string_view windowsName);

}  // namespace platform::version
