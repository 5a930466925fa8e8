#pragma once
// The address of a Unix-domain socket file, for bind and connect.

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

namespace platform::ipc {

// Fills `address` and `length` for `path`. False when the path is empty or
// too long for a socket address (108 bytes with its terminating zero).
bool MakeUnixAddress(const std::filesystem::path& path, sockaddr_un& address, socklen_t& length);

}  // namespace platform::ipc
