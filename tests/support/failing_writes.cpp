/*
 * Runs a program in a child process whose standard output and error share one pipe and whose
 * standard input is /dev/null, then returns everything read from that pipe together with the
 * child's wait status. Writes fail either through a file size limit set only in the child, or
 * because the pipe's read end was closed before fork.
 */
#include "tests/support/failing_writes.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <utility>

#include "tests/support/child_process.h"

extern char** environ;

namespace testsupport {

FailingWritesRun RunWithFailingWrites(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      const FailingWrites& failing) {
    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    StringList argv(std::move(argText));
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Closed before the child exists: no reader is left anywhere.
    if (failing.closedOutput) close(std::exchange(out[0], -1));
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (failing.fileSizeLimit) {
            const rlimit limit{*failing.fileSizeLimit, *failing.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
            dup2(out[1], STDERR_FILENO) < 0) {
            _exit(126);
        }
        execve(argv.data()[0], argv.data(), environ);
        _exit(127);
    }
    // The parent must drop its write end, or read below would never see end of file.
    close(out[1]);
    FailingWritesRun run;
    if (out[0] >= 0) {
        char buffer[4096];
        ssize_t n;
        // Retries on EINTR and stops at end of file, once every copy of the write end is closed.
        while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
    }
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

}  // namespace testsupport
