/*
 * Runs the morvell tool as a child process against a dramsel copied into a temporary folder,
 * giving tests line access to the child's output and a pipe to its input. RecorderFolder prepares
 * the copied programs and the settings file. TraySession forks and execs morvell with pipes on its
 * standard streams and keeps every line read in lines_. Finish drains the output and reaps the
 * child; the destructor kills and reaps a child that Finish has not waited for.
 */
#include "tests/recorder/tray_session.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace recorder_test {

using testsupport::BinFolder;

RecorderFolder::RecorderFolder(const std::vector<std::string>& extraSettings) {
    const std::filesystem::path bin = BinFolder();
    // Copies, not links: the recorder finds its settings and its siblings
    // beside its own file.
    std::filesystem::copy_file(bin / "dramsel", temp_ / "dramsel");
    // The same morvell binary is placed twice, once under each sibling name.
    std::filesystem::copy_file(bin / "morvell", temp_ / "Morvell");
    std::filesystem::copy_file(bin / "morvell", temp_ / "Kestrin");
    std::ofstream ini(temp_ / "Kestrin.ini");
    // savepath is the folder itself, so the recording lands beside the program. The extra lines
    // follow inside the [config] section unless they open one of their own.
    ini << "[config]\nsavepath=" << temp_.path().string() << "\n";
    for (const std::string& line : extraSettings) ini << line << "\n";
}

TraySession::TraySession(const RecorderFolder& folder, const std::vector<std::string>& steps,
                         const testsupport::EnvironmentChanges& environment, std::optional<uint64_t> fileSizeLimit) {
    testsupport::EnvironmentChanges changes = {{"KVD_IPC_DIR", folder.IpcFolder().string()}};
    changes.insert(changes.end(), environment.begin(), environment.end());
    testsupport::StringList envp(testsupport::ChildEnvironment(changes));

    // The child's argv is morvell from the bin folder, then the copied dramsel, then the steps.
    std::vector<std::string> argText = {(BinFolder() / "morvell").string(), (folder.Path() / "dramsel").string()};
    argText.insert(argText.end(), steps.begin(), steps.end());
    testsupport::StringList argv(std::move(argText));

    int out[2];
    int in[2];
    // Both pipes are close-on-exec. The dup2 copies on 0, 1 and 2 do not carry that flag, so they
    // stay open in morvell while the original pipe ends close at exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // fork and exec rather than posix_spawn, which cannot set a limit; the
    // child calls only what is safe between the two.
    const rlimit limit{fileSizeLimit.value_or(RLIM_INFINITY), fileSizeLimit.value_or(RLIM_INFINITY)};
    // The limit is built before fork, so the child only has to call setrlimit.
    pid_ = fork();
    if (pid_ == 0) {
        // Standard error shares the output pipe, so both arrive interleaved as one stream of
        // lines. Exit code 127 marks a failed setup or exec.
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) _exit(127);
        if (fileSizeLimit && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        execve(argv.data()[0], argv.data(), envp.data());
        _exit(127);
    }
    // errno is saved before the close calls can change it.
    const int error = pid_ < 0 ? errno : 0;
    // The parent closes the child's ends; otherwise reading output_ would never see end of file.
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
    // After Finish pid_ is -1, so only a session that has not finished is killed.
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
    // getline allocates the buffer, which is freed whether or not a line was read. A last line
    // without a line feed still counts.
    const ssize_t length = getline(&text, &capacity, output_);
    std::optional<std::string> line;
    if (length >= 0) {
        line.emplace(text, static_cast<size_t>(length));
        if (!line->empty() && line->back() == '\n') line->pop_back();
        // Every line read is kept, so Finish returns the whole transcript, including lines read
        // before it.
        lines_.push_back(*line);
    }
    std::free(text);
    return line;
}

bool TraySession::ReadUntil(const std::string& line) {
    // Lines before the match are consumed and not put back; they stay only in lines_.
    for (std::optional<std::string> read; (read = ReadLine());) {
        if (*read == line) return true;
    }
    return false;
}

void TraySession::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    // A partial write throws instead of retrying. The input pipe stays open until destruction, so
    // morvell sees no end of input before then.
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to morvell");
    }
}

std::vector<std::string> TraySession::Finish(bool* succeeded) {
    // Draining to end of file first keeps the child from blocking on a full pipe while waitpid
    // waits.
    while (ReadLine()) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by a signal or exiting non-zero, including 127 from a failed exec, reports
    // false.
    if (succeeded != nullptr) *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return lines_;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace recorder_test
