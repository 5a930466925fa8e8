/*
 * Packs an IpcMessage into the 24-byte wire layout and checks and unpacks it again. lParam travels
 * as its 64-bit two's-complement pattern, so -1 is sent as eight 0xFF bytes and read back as -1.
 */
#include "platform/ipc/ipc_message.h"

#include "platform/base/byte_order.h"

#include <cstring>

namespace platform::ipc {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'D', 'M'};

}  // namespace

IpcMessageBytes EncodeIpcMessage(const IpcMessage& message) {
    IpcMessageBytes bytes{};
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    WriteLe32(bytes.data() + 4, message.message);
    WriteLe64(bytes.data() + 8, message.wParam);
    WriteLe64(bytes.data() + 16, static_cast<uint64_t>(message.lParam));
    return bytes;
}

std::optional<IpcMessage> DecodeIpcMessage(const uint8_t* bytes, size_t size) {
    // Any size but exactly kIpcMessageSize is refused, so a longer datagram is never read as its
    // first 24 bytes.
    if (bytes == nullptr || size != kIpcMessageSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    IpcMessage message;
    message.message = ReadLe32(bytes + 4);
    message.wParam = ReadLe64(bytes + 8);
    message.lParam = static_cast<int64_t>(ReadLe64(bytes + 16));
    return message;
}

}  // namespace platform::ipc
