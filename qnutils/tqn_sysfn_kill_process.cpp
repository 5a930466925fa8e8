#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/ansi_text.h"
#include "platform/base/file_descriptor.h"
#include "qnutils/folder_entries.h"
#include "qnutils/text_case.h"
#include "qnutils/tqn_sysfn.h"

namespace qnutils {
namespace {

using platform::FileDescriptor;

std::optional<pid_t> ParsePid(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return pid;
}

// The real user id from /proc/<pid>/status ("Uid:\treal\teffective...").
std::optional<uid_t> RealUid(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        uid_t uid = 0;
        const size_t start = line.find_first_not_of(" \t", 4);
        if (start == std::string::npos) return std::nullopt;
        const auto [end, error] = std::from_chars(line.data() + start, line.data() + line.size(), uid);
        if (error != std::errc()) return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

// The program file's name without its folder; nothing for kernel threads,
// zombies and processes the caller may not inspect.
std::optional<std::string> ProgramFileName(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    const ssize_t size = readlink(link.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<size_t>(size) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(size));
    // The kernel marks a program file that was replaced or removed.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
    return target.substr(target.rfind('/') + 1);
}

FileDescriptor OpenProcess(pid_t pid) {
    return FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
}

bool SignalProcess(const FileDescriptor& process, int signal) {
    return syscall(SYS_pidfd_send_signal, process.Get(), signal, nullptr, 0) == 0;
}

}  // namespace

bool TQNSysfn::KillProcess(std::string_view programName) {
    const std::u32string wanted = UpperCaseCodePoints(programName);
    const uid_t user = getuid();
    const pid_t self = getpid();
    bool selfMatched = false;
    bool lastDelivered = false;

    const FileDescriptor proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& entry : FolderEntries(proc.Get())) {
        const std::optional<pid_t> pid = ParsePid(entry);
        if (!pid || *pid <= 1) continue;
        // Pinned first: the descriptor names this process whatever later
        // becomes of its PID, and every signal goes through it.
        const FileDescriptor process = OpenProcess(*pid);
        if (!process.Valid()) continue;
        if (RealUid(*pid) != user) continue;
        const std::optional<std::string> name = ProgramFileName(*pid);
        if (!name || UpperCaseCodePoints(platform::AnsiToUtf8(*name)) != wanted) continue;
        // A process that ended before its details were read may have left
        // its PID to another, whose details were read instead; while the
        // pinned one still lives, they were its own.
        if (!SignalProcess(process, 0)) continue;
        if (*pid == self) {
            selfMatched = true;
            continue;
        }
        lastDelivered = SignalProcess(process, SIGKILL);
    }
    if (selfMatched) _exit(0);
    return lastDelivered;
}

}  // namespace qnutils
