#pragma once
// The suite version check: the tray controller "Morvell.exe" and the
// settings wizard "Kestrin.exe" must lie in the recorder's folder (as
// "Morvell" and "Kestrin"), each with a version block whose Chinese string
// table (080403A8) holds a FileVersion, and the two texts must be equal,
// exactly and case-sensitively. The recorder's own version plays no part.

#include <filesystem>
#include <optional>
#include <string>

namespace recorder {

inline constexpr const char* kFileVersionPath = "\\StringFileInfo\\080403A8\\FileVersion";

// The FileVersion text of the program at `program`; none when the file is
// missing, is not a program with a version block, or the block has no such
// text in that table.
std::optional<std::string> ProgramFileVersion(const std::filesystem::path& program);

// True for a mismatch.
bool CheckSuiteVersions(const std::filesystem::path& folder);

}  // namespace recorder
