#pragma once
// Programs run with the open shim preloaded (tests/support/preload/
// open_shim.cpp): somebody who swaps a file for a symbolic link just before
// the program opens it by name, or a user who interrupts the program while
// it writes its temporary file. The shim watches the paths that start with
// `prefix`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace testsupport {

// Runs `program` as RunProgram does; every watched path it opens by name
// to write without O_EXCL is first made a symbolic link to `victim`.
ProgramRun RunWithLinksTo(const std::filesystem::path& victim, const std::string& prefix,
                          const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts `program`, holds it once it has created a file at a watched path
// and begins to write it, and sends it `signal`: its wait status (waitpid's). None when it ended
// without creating one, or did not end within the guard time.
std::optional<int> InterruptOnceCreated(int signal, const std::string& prefix, const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments);

}  // namespace testsupport
