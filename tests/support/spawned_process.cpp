/*
 * Spawns child processes with posix_spawnp and waits on them under time limits. SpawnedProcess
 * maps the given descriptors, points standard input at /dev/null unless something is mapped to 0,
 * and opens a pidfd so WaitForExit can poll for the end before reaping. The reaped status is kept,
 * so later waits return it again. A child not yet reaped is killed and reaped when the object
 * ends. ReadLine and ReadToEnd read a descriptor under one deadline and retry calls a signal
 * interrupted.
 */
#include "tests/support/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline that has passed gives 0, which poll takes as "do not wait".
    return left > 0 ? static_cast<int>(left) : 0;
}

// One byte, or none at the end, on an error or when the deadline passes.
std::optional<char> ReadByte(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, Remaining(deadline));
        // On EINTR the loop polls again with the remaining time recomputed.
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char byte;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        // A result of 0 is end of file.
        if (got <= 0) return std::nullopt;
        return byte;
    }
}

}  // namespace

SpawnedProcess::SpawnedProcess(const SpawnOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool stdinMapped = false;
    for (const auto& [here, there] : options.descriptors) {
        posix_spawn_file_actions_adddup2(&actions, here, there);
        // Example: descriptors {{7, 0}} put 7 on standard input, so /dev/null is not opened.
        stdinMapped = stdinMapped || there == 0;
    }
    if (!stdinMapped) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.workingFolder.empty()) {
        // The change of folder happens in the child before the program starts.
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!options.defaultSignals.empty()) {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : options.defaultSignals) sigaddset(&signals, signal);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        // Only the listed signals are reset to their default action; every other signal keeps the
        // disposition it inherits.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    StringList argv(options.argv);
    StringList envp(ChildEnvironment(options.environment));
    const int error = posix_spawnp(&pid_, argv.data()[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + options.argv.at(0));
    // The pidfd lets WaitForExit wait with a timeout through poll instead of a blocking waitpid.
    pidFd_ = platform::FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
}

SpawnedProcess::~SpawnedProcess() {
    // A reaped child is not signalled, since its pid may belong to another process by now.
    if (status_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::optional<int> SpawnedProcess::WaitForExit(int guardMs) {
    if (status_) return status_;
    pollfd ready{pidFd_.Get(), POLLIN, 0};
    // A timeout or poll error leaves the child unreaped and status_ empty, so a later call can
    // wait again.
    if (::poll(&ready, 1, guardMs) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    status_ = status;
    return status_;
}

// A guard of 0 polls without waiting. If the child has ended, this call reaps it and keeps its
// status.
bool SpawnedProcess::Running() { return !WaitForExit(0); }

Pipe MakePipe() {
    int ends[2];
    // The ends are close-on-exec, so children get them only through a descriptor mapping; dup2
    // clears the flag on the copy.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return Pipe{platform::FileDescriptor(ends[0]), platform::FileDescriptor(ends[1])};
}

std::optional<std::string> ReadLine(int fd, int guardMs) {
    // The deadline covers the whole line, not each byte.
    const auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
    std::string line;
    while (const std::optional<char> byte = ReadByte(fd, deadline)) {
        // The newline is not returned. Bytes that end without a newline are dropped, and the call
        // gives nullopt.
        if (*byte == '\n') return line;
        line += *byte;
    }
    return std::nullopt;
}

std::optional<std::string> ReadToEnd(int fd, int guardMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(guardMs);
    std::string text;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, Remaining(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // End of file returns everything read so far, while a timeout gives nullopt even after
        // some data.
        if (got == 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace testsupport
