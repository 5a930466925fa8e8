/*
 * Starts the installer from the given folder through the platform spawner and blocks until it
 * exits.
 */
#include "launcher/player_installer.h"

#include <cerrno>
#include <cstring>

#include "platform/base/debug_output.h"
#include "platform/base/spawn_program.h"

namespace launcher {

bool RunPlayerInstaller(const std::string& folder) {
    platform::SpawnRequest request;
    request.program = folder + kPlayerInstallerName;
    request.arguments = {kPlayerInstallerArgument};
    request.workingFolder = folder;
    request.discardOutput = true;
    const std::optional<pid_t> child = platform::SpawnProgram(request);
    if (!child) {
        // The reason is read from errno after the failed spawn and only written to the debug
        // output; the caller sees false.
        platform::DebugOutput("brannock: cannot start " + request.program + ": " + std::strerror(errno));
        return false;
    }
    // The installer's exit status is ignored: true means only that it started and ended.
    platform::WaitForChild(*child);
    return true;
}

}  // namespace launcher
