#include "platform/ipc/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/ipc/unix_address.h"

namespace platform::ipc {
namespace {

constexpr int kListenBacklog = 16;
constexpr uint32_t kConnectRetryMs = 10;

uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

void Log(const std::string& text) { DebugOutput("single instance: " + text); }

FileDescriptor Listen(const std::filesystem::path& path) {
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeUnixAddress(path, address, length)) {
        Log("socket path too long: " + path.string());
        return {};
    }
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // The lock is held, so a socket file here was left by an instance that
    // has ended (killed before it could remove it).
    unlink(path.c_str());
    if (!socket.Valid() || bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(socket.Get(), kListenBacklog) != 0) {
        Log("cannot listen at " + path.string() + ": " + std::strerror(errno));
        return {};
    }
    return socket;
}

// One connect; errno tells a first that is not listening yet (ENOENT,
// ECONNREFUSED) or whose queue of connections is full (EAGAIN) from other
// failures. Non-blocking, so a first that never accepts cannot hold the
// caller; a message of kMaxMessage bytes always fits a fresh socket's
// buffer.
FileDescriptor ConnectOnce(const sockaddr_un& address, socklen_t length) {
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.Valid()) return {};
    int result;
    do {
        result = connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return {};
    return socket;
}

}  // namespace

std::string SingleInstance::FileStem(std::string_view name) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a64(name)));
    return std::string("instance-") + hex;
}

SingleInstance::SingleInstance(std::string_view name) {
    const std::optional<std::filesystem::path> folder = RuntimeFolder();
    if (!folder) {
        Log("no runtime folder; counting as the first instance");
        return;
    }
    const std::string stem = FileStem(name);
    const std::filesystem::path lockPath = *folder / (stem + ".lock");
    lock_ = FileDescriptor(open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock_.Valid()) {
        Log("cannot open " + lockPath.string() + ": " + std::strerror(errno) + "; counting as the first instance");
        return;
    }
    // flock decides at once and for good: whoever holds the lock is the
    // first, and nobody can take it while that process lives.
    int result;
    do {
        result = flock(lock_.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK) {
            anotherInstance_ = true;
            socketPath_ = *folder / (stem + ".sock");
            lock_.Close();
            return;
        }
        Log("cannot lock " + lockPath.string() + ": " + std::strerror(errno) + "; counting as the first instance");
        lock_.Close();
        return;
    }
    socketPath_ = *folder / (stem + ".sock");
    listener_ = Listen(socketPath_);
}

SingleInstance::~SingleInstance() {
    if (listener_.Valid()) unlink(socketPath_.c_str());
}

bool SingleInstance::Send(std::string_view message) const {
    if (!anotherInstance_ || message.size() > kMaxMessage) return false;
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeUnixAddress(socketPath_, address, length)) return false;
    FileDescriptor socket;
    for (int attempt = 0; attempt < kConnectAttempts && !socket.Valid(); ++attempt) {
        if (attempt > 0) SleepMs(kConnectRetryMs);
        socket = ConnectOnce(address, length);
        if (!socket.Valid() && errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN) break;
    }
    if (!socket.Valid()) {
        Log("cannot reach the first instance: " + std::string(std::strerror(errno)));
        return false;
    }
    while (!message.empty()) {
        const ssize_t sent = ::send(socket.Get(), message.data(), message.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            Log("cannot send to the first instance: " + std::string(std::strerror(errno)));
            return false;
        }
        message.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

}  // namespace platform::ipc
