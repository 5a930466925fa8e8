#pragma once
// SingleInstance: at most one running instance per name among one user's
// processes. The first process to claim a name holds an exclusive flock on
// "instance-<hash>.lock" in the runtime folder for as long as it lives (the
// kernel lets go of it when the process ends, however it ends) and listens
// on the stream socket "instance-<hash>.sock" beside it. A later claimant
// finds the lock taken and hands its message to the first through the
// socket (InstanceServer answers it there).
//
// Names may hold any characters, so the files are named by a 64-bit hash
// (FNV-1a) of the name's bytes; whoever receives a message still checks
// what it names. One thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/file_descriptor.h"

namespace platform::ipc {

class SingleInstance {
public:
    // A later instance's connect is retried this often, 10 ms apart on the
    // installable sleeper, while the first is still making its socket.
    static constexpr int kConnectAttempts = 50;
    static constexpr size_t kMaxMessage = 4096;

    // Claims `name`. Never throws: when there is no runtime folder, or the
    // lock cannot be had for any reason but another holder, this process
    // counts as the first (the reason goes to the debug output), and it
    // listens only when it could make its socket. The first replaces a
    // socket file that an ended instance left.
    explicit SingleInstance(std::string_view name);
    // The first removes its socket file, under the lock.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool AnotherInstance() const { return anotherInstance_; }
    // The first's listening socket (non-blocking), or -1.
    int ListenFd() const { return listener_.Get(); }

    // A later instance: connects to the first and writes `message` (at most
    // kMaxMessage bytes) whole, then closes. False when it could not.
    bool Send(std::string_view message) const;

    // The file names used for `name` (for tests).
    static std::string FileStem(std::string_view name);

private:
    std::filesystem::path socketPath_;
    FileDescriptor lock_;
    FileDescriptor listener_;
    bool anotherInstance_ = false;
};

}  // namespace platform::ipc
