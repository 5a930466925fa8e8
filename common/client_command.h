#pragma once
// ClientCommand: the one-byte commands a client (the recorder) sends to the
// capture server on the frame stream. Each is one byte on the wire, sent with
// its own send.
//
//   0x01 Register     the server answers ServerMessage::Ack, then registers
//                     the client with a new clock, not started
//   0x03 Stop         the server stops the client's clock and shuts down its
//                     sending side
//   0x04 PauseToggle  toggles the client's clock between running and paused
//   0x05 Start        starts the client's clock or resumes it
//   0x08 KeepAlive    the server answers ServerMessage::KeepAliveAnswer
// Any other byte is ignored by the server.

#include <cstdint>
#include <optional>

namespace common {

enum class ClientCommand : uint8_t {
    Register = 0x01,
    Stop = 0x03,
    PauseToggle = 0x04,
    Start = 0x05,
    KeepAlive = 0x08,
};

// The command a received byte stands for; nothing for a byte to ignore.
constexpr std::optional<ClientCommand> ToClientCommand(uint8_t byte) {
    switch (byte) {
    case 0x01: return ClientCommand::Register;
    case 0x03: return ClientCommand::Stop;
    case 0x04: return ClientCommand::PauseToggle;
    case 0x05: return ClientCommand::Start;
    case 0x08: return ClientCommand::KeepAlive;
    default: return std::nullopt;
    }
}

constexpr uint8_t ToByte(ClientCommand command) { return static_cast<uint8_t>(command); }

}  // namespace common
