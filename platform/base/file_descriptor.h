#pragma once
// FileDescriptor: owns one open POSIX descriptor (a file, socket or inotify
// instance) and closes it when it goes. Moves hand the descriptor over.

#include <string_view>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over `fd`; a negative value holds nothing.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now. False when close reports an error (a file's delayed write
    // failed); true when nothing was held.
    bool Close();
    // Stops owning the descriptor and returns it (-1 when none was held).
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Writes all of `bytes` to `fd`, again after interruptions and partial
// writes. False on any other error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace platform
