/*
 * Starts the suite's programs as child processes with posix_spawnp and reads their output through
 * a pipe, with standard input taken from /dev/null. RunProgram builds argv and envp as
 * StringLists, spawns the child, reads the pipe to end of file and then reaps the child. The bool
 * overload wraps it for a plain command line and turns start failures into false. ChildEnvironment
 * merges changes into this process's environment, and LogMessages cuts the separator and time off
 * each log line.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace testsupport {

std::filesystem::path BinFolder() {
    const char* bin = std::getenv("KVD_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("KVD_BIN_DIR is not set");
    return bin;
}

StringList::StringList(std::vector<std::string> strings) : strings_(std::move(strings)) {
    // The pointers aim into strings_, which is never changed after this, and StringList cannot be
    // copied, so they stay valid for the object's life.
    for (std::string& text : strings_) pointers_.push_back(text.data());
    // exec needs the array to end with a null pointer.
    pointers_.push_back(nullptr);
}

EnvironmentChanges PreloadEnvironment(const std::string& library) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appends to any ASAN_OPTIONS already set: "halt_on_error=1" becomes
    // "halt_on_error=1:verify_asan_link_order=0". With none set, the value starts with ":".
    return {{"LD_PRELOAD", library}, {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
}

std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        // Entries without "=" are dropped. The map keeps only the last duplicate name and sorts
        // the result by name.
        if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        // Changes apply in order, so a later change to the same name overrides an earlier one.
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& changes, CapturedStreams streams) {
    std::vector<std::string> argText{program.string()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    StringList argv(std::move(argText));
    StringList envp(ChildEnvironment(changes));
    int out[2];
    // O_CLOEXEC closes both original pipe ends in the child at exec. Only the dup2 copies on
    // standard output and error survive there.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (streams == CapturedStreams::OutputAndErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv.data()[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that read sees end of file once the child closes its
    // output. Without this, the read loop would never end.
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + program.string());
    }
    ProgramRun run;
    char buffer[4096];
    ssize_t n;
    // Retries reads interrupted by a signal, and stops at end of file or at any other read error.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Retries waitpid when a signal interrupts it, so the child is always reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // If a signal ended the child, exitCode keeps its -1 default.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

bool RunProgram(std::vector<std::string> commandLine, std::string& output) {
    if (commandLine.empty()) return false;
    const std::string program = commandLine.front();
    // The first element becomes the program and the rest become its arguments.
    commandLine.erase(commandLine.begin());
    try {
        ProgramRun run = RunProgram(program, commandLine, {}, CapturedStreams::OutputOnly);
        // Output is appended, not replaced, so several runs can collect into one string.
        output += run.output;
        return run.exitCode == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::vector<std::string> LogMessages(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        // rfind finds the last "------", so a message that contains it keeps everything before the
        // last occurrence. A line without it is kept whole.
        const size_t separator = line.rfind("------");
        messages.push_back(separator == std::string::npos ? line : line.substr(0, separator));
    }
    return messages;
}

}  // namespace testsupport
