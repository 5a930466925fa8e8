#include "bench/support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {

bool RunProgram(const std::vector<std::string>& arguments, rusage* usage) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ignored{};
    wait4(pid, &status, 0, usage ? usage : &ignored);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace benchsupport
