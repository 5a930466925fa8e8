#include "launcher/launcher_environment.h"

#include "platform/base/command_line.h"
#include "platform/base/program_folder.h"
#include "qnutils/tqn_sysfn.h"

namespace launcher {

LauncherEnvironment LauncherEnvironment::Real() {
    LauncherEnvironment environment;
    environment.programFile = "/proc/self/exe";
    environment.folder = qnutils::TQNSysfn::ModuleDir();
    // The name the process list shows for this process: its program file's
    // as /proc/<pid>/exe gives it, which is what the clean-up compares.
    environment.programName = platform::ProgramPath().filename().string();
    environment.parameters = platform::CommandLineParameters();
    environment.removeFolder = [](std::string_view folder) { qnutils::TQNSysfn::DeleteDir(folder); };
    environment.killProcesses = [](std::string_view name) { return qnutils::TQNSysfn::KillProcess(name); };
    return environment;
}

}  // namespace launcher
