#include "tests/recorder/tray_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace recorder_test {
namespace {

std::filesystem::path BinFolder() {
    const char* bin = std::getenv("KVD_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("KVD_BIN_DIR is not set");
    return bin;
}

}  // namespace

RecorderFolder::RecorderFolder(const std::vector<std::string>& extraSettings) {
    const std::filesystem::path bin = BinFolder();
    // Copies, not links: the recorder finds its settings and its siblings
    // beside its own file.
    std::filesystem::copy_file(bin / "dramsel", temp_ / "dramsel");
    std::filesystem::copy_file(bin / "morvell", temp_ / "Morvell");
    std::filesystem::copy_file(bin / "morvell", temp_ / "Kestrin");
    std::ofstream ini(temp_ / "Kestrin.ini");
    ini << "[config]\nsavepath=" << temp_.path().string() << "\n";
    for (const std::string& line : extraSettings) ini << line << "\n";
}

TraySession::TraySession(const RecorderFolder& folder, const std::vector<std::string>& steps,
                         const std::vector<std::pair<std::string, std::optional<std::string>>>& environment) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    variables["KVD_IPC_DIR"] = folder.IpcFolder().string();
    for (const auto& [name, value] : environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText = {(BinFolder() / "morvell").string(), (folder.Path() / "dramsel").string()};
    argText.insert(argText.end(), steps.begin(), steps.end());
    std::vector<char*> argv;
    for (std::string& arg : argText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    if (error != 0) {
        close(out[0]);
        close(in[1]);
        throw std::runtime_error("cannot start morvell");
    }
    output_ = fdopen(out[0], "r");
    input_ = in[1];
}

TraySession::~TraySession() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) fclose(output_);
    if (input_ >= 0) close(input_);
}

std::optional<std::string> TraySession::ReadLine() {
    char* text = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&text, &capacity, output_);
    std::optional<std::string> line;
    if (length >= 0) {
        line.emplace(text, static_cast<size_t>(length));
        if (!line->empty() && line->back() == '\n') line->pop_back();
        lines_.push_back(*line);
    }
    std::free(text);
    return line;
}

void TraySession::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to morvell");
    }
}

std::vector<std::string> TraySession::Finish(bool* succeeded) {
    while (ReadLine()) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (succeeded != nullptr) *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return lines_;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace recorder_test
