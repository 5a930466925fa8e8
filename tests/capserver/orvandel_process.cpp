/*
 * Runs orvandel as a child process and gives tests access to its output, its exit status and its
 * socket. The constructor copies the binary into a temporary folder, spawns it with standard error
 * piped, and opens a pidfd for it. A reader thread splits that output into lines under mutex_, and
 * WaitForOutput waits on them. WaitForExit reaps the process once and caches the status. The
 * destructor kills a process not yet reaped before joining the reader, whose loop ends only at end
 * of file on the pipe.
 */
#include "tests/capserver/orvandel_process.h"

#include "tests/support/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>

namespace capserver_test {

using testsupport::BinFolder;
using testsupport::ChildEnvironment;
using testsupport::EnvironmentChanges;
using testsupport::StringList;

namespace {

// A loopback address nobody else is likely to use: 127.a.b.c.
std::string PrivateLoopbackAddress() {
    // Each part lies in 1..254, so no part is 0 or 255; a clash with another listener is unlikely
    // but possible.
    std::random_device seed;
    std::uniform_int_distribution<int> part(1, 254);
    return "127." + std::to_string(part(seed)) + "." + std::to_string(part(seed)) + "." + std::to_string(part(seed));
}

}  // namespace

OrvandelProcess::OrvandelProcess(const Environment& environment) : address_(PrivateLoopbackAddress()) {
    // A copy, not a link: the program's log lies beside its own file.
    std::filesystem::copy_file(BinFolder() / "orvandel", folder_ / "orvandel");

    EnvironmentChanges changes = {{"KVD_DEBUG_OUTPUT", "1"}, {"ORVANDEL_LISTEN", address_}};
    changes.insert(changes.end(), environment.begin(), environment.end());
    StringList envp(ChildEnvironment(changes));

    std::string program = (folder_ / "orvandel").string();
    char* argv[] = {program.data(), nullptr};
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child except the write end, which dup2 places on
    // descriptor 2. The parent's copy of out[1] must be closed so that the reader sees end of file
    // when the child's copy goes.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (error != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start orvandel");
    }
    // The pidfd becomes readable when the process ends, which lets WaitForExit wait with a timeout
    // instead of blocking in waitpid.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    // The reader thread owns out[0] and closes it when it finishes.
    reader_ = std::thread([this, fd = out[0]] { ReadOutput(fd); });
}

OrvandelProcess::~OrvandelProcess() {
    // A set status_ means the process was already reaped, so only a live process gets SIGKILL.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitForExit(20000);
    }
    if (reader_.joinable()) reader_.join();
    if (pidFd_ >= 0) ::close(pidFd_);
}

// A partial line stays in `pending` until its newline arrives. An unterminated last line is stored
// at end of file, and outputEnded_ lets waiters give up.
void OrvandelProcess::ReadOutput(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            changed_.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    if (!pending.empty()) lines_.push_back(pending);
    outputEnded_ = true;
    changed_.notify_all();
}

// `seen` survives across wakeups, so each line is checked only once. Lines are scanned before
// outputEnded_ is tested, so a match in the final output still counts.
bool OrvandelProcess::WaitForOutput(const std::string& text, int guardMs) {
    std::unique_lock lock(mutex_);
    size_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    for (;;) {
        for (; seen < lines_.size(); ++seen) {
            if (lines_[seen].find(text) != std::string::npos) return true;
        }
        if (outputEnded_) return false;
        if (changed_.wait_until(lock, until) == std::cv_status::timeout) return false;
    }
}

std::vector<std::string> OrvandelProcess::Output() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void OrvandelProcess::Signal(int signal) { ::kill(pid_, signal); }

std::optional<int> OrvandelProcess::WaitForExit(int timeoutMs) {
    if (status_) return status_;
    pollfd ready{pidFd_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    // For example, exit(-1) gives 255 and a SIGKILL gives 128 + 9 = 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

int OrvandelProcess::Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(20715);
    ::inet_pton(AF_INET, address_.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The members are initialised in declaration order: fd_ first, then source_ over it, then reader_
// over source_. SO_RCVTIMEO of 20 s makes recv fail instead of blocking, and ReadByte turns that
// failure into 0xFF.
OrvandelClient::OrvandelClient(const OrvandelProcess& server)
    : fd_(server.Connect()), source_(fd_), reader_(source_) {
    const timeval guard{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
}

OrvandelClient::~OrvandelClient() {
    if (fd_ >= 0) ::close(fd_);
}

void OrvandelClient::Send(uint8_t byte) { ::send(fd_, &byte, 1, MSG_NOSIGNAL); }

uint8_t OrvandelClient::ReadByte() {
    uint8_t byte = 0;
    // End of stream, an error and a timeout all yield 0xFF.
    return ::recv(fd_, &byte, 1, 0) == 1 ? byte : 0xFF;
}

bool OrvandelClient::Register() {
    Send(0x01);
    return ReadByte() == 0x06;
}

}  // namespace capserver_test
