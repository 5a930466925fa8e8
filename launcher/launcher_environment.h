#pragma once
// LauncherEnvironment: what the main window takes from the system it runs
// on. Real() gives the running launcher's own; tests give theirs (a
// package file, a folder, parameters, and fakes for the clean-up's two
// system effects).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct LauncherEnvironment {
    // The file read as a package: the running program.
    std::string programFile;
    // The launcher's folder (canonical, ending in "/"): where a page named
    // without a folder, "index.htm" and the player's installer are looked
    // for.
    std::string folder;
    // The launcher's program file name, whose processes the clean-up ends.
    std::string programName;
    // Command-line parameters 1 to n.
    std::vector<std::string> parameters;
    // The clean-up: removes a folder with its content, then ends the
    // processes of a program file name (TQNSysfn::DeleteDir and
    // TQNSysfn::KillProcess).
    std::function<void(std::string_view folder)> removeFolder;
    std::function<bool(std::string_view programName)> killProcesses;

    static LauncherEnvironment Real();
};

}  // namespace launcher
