#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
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

bool RunProgram(std::vector<std::string> arguments, std::string& output) {
    StringList argv(std::move(arguments));
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv.data()[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> LogMessages(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        const size_t separator = line.rfind("------");
        messages.push_back(separator == std::string::npos ? line : line.substr(0, separator));
    }
    return messages;
}

}  // namespace testsupport
