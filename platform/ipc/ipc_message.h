#pragma once
// IpcMessage: one thread or window message between processes, and its bytes
// on the socket. Message codes keep the values of the desktop platform the
// system was written for (WM_QUIT 0x0012, WM_USER + n for private messages),
// so the recorder and its tray controller agree on them.
//
// Wire layout, 24 bytes, little-endian:
//
//   offset  size  field
//        0     4  magic    "KVDM"
//        4     4  message  uint32
//        8     8  wParam   uint64
//       16     8  lParam   int64
//
// A datagram of any other length, or without the magic, is not a message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::ipc {

struct IpcMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool operator==(const IpcMessage&) const = default;
};

inline constexpr size_t kIpcMessageSize = 24;
using IpcMessageBytes = std::array<uint8_t, kIpcMessageSize>;

IpcMessageBytes EncodeIpcMessage(const IpcMessage& message);
// The message in `bytes`, or none when they are not exactly one message.
std::optional<IpcMessage> DecodeIpcMessage(const uint8_t* bytes, size_t size);

}  // namespace platform::ipc
