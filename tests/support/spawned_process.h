#pragma once
// A program started for a test, with the descriptors, environment and
// folder the test gives it, and pipes to talk to it. Every wait has a
// guard time, so a fault ends the test instead of hanging it.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "tests/support/child_process.h"

namespace testsupport {

struct SpawnOptions {
    // argv[0] without a "/" is looked up on the PATH of this process.
    std::vector<std::string> argv;
    EnvironmentChanges environment;
    // Empty: this process's current folder.
    std::filesystem::path workingFolder;
    // (descriptor here, number in the child). Standard input is /dev/null
    // unless mapped; descriptors opened with O_CLOEXEC stay behind.
    std::vector<std::pair<int, int>> descriptors;
    // Signals the child starts with their default action (one this process
    // ignores is otherwise ignored there too).
    std::vector<int> defaultSignals;
};

class SpawnedProcess {
public:
    // Throws std::runtime_error when the program cannot start.
    explicit SpawnedProcess(const SpawnOptions& options);
    // Kills a process still running and collects it.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The wait status (waitpid's) once it has ended; none when it still
    // runs after `guardMs`.
    std::optional<int> WaitForExit(int guardMs = 20000);
    bool Running();

private:
    pid_t pid_ = -1;
    platform::FileDescriptor pidFd_;
    std::optional<int> status_;
};

struct Pipe {
    platform::FileDescriptor read;
    platform::FileDescriptor write;
};
// Both ends close on exec; map one into a child through SpawnOptions.
Pipe MakePipe();

// The next line (without "\n") from `fd`; none at the end or after `guardMs`.
std::optional<std::string> ReadLine(int fd, int guardMs = 20000);
// Everything until the end; none when the end does not come within `guardMs`.
std::optional<std::string> ReadToEnd(int fd, int guardMs = 20000);

}  // namespace testsupport
