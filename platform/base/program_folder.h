#pragma once
// Where the running program lies (from /proc/self/exe).

#include <filesystem>
#include <string>

namespace platform {

std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();
// The program's file name without its folder and extension ("dramsel").
std::string ProgramName();

}  // namespace platform
