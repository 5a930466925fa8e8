/*
 * Reads the /proc/self/exe link for the running program's path, then takes its folder and file
 * stem; each is empty when the link cannot be read.
 */
#include "platform/base/program_folder.h"

namespace platform {

std::filesystem::path ProgramPath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() { return ProgramPath().parent_path(); }

std::string ProgramName() { return ProgramPath().stem().string(); }

}  // namespace platform
