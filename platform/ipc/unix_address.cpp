/*
 * Builds a Unix socket address from a path, with the path copied into sun_path and the length
 * counted up to and including the terminating zero.
 */
#include "platform/ipc/unix_address.h"

#include <cstddef>
#include <cstring>

namespace platform::ipc {

bool MakeUnixAddress(const std::filesystem::path& path, sockaddr_un& address, socklen_t& length) {
    const std::string& text = path.native();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    // The zero after the text comes from the memset above. A path of 11 bytes, such as
    // "/run/x.sock", gives the offset of sun_path plus 12.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    return true;
}

}  // namespace platform::ipc
