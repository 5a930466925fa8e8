#pragma once
// ServerMessage: what the capture server (and the outside writer filter that
// shares the client's socket) sends to a client on the frame stream: a type
// byte, then a body that depends on the type. Little-endian, no length
// prefix, no resynchronisation: a reader that loses its place can only end
// the connection.
//
//   0x02 ScreenFrame      33 + size bytes
//        0    1  0x02
//        1   32  tagINDEX: type 1, flags 0, time (the client's clock, ms),
//                size, rect (left, top, right, bottom), offset 0
//       33 size  baseline JPEG of exactly the rectangle
//   0x03 EndOfStream      1 byte (writer filter only)
//   0x06 Ack              1 byte, answer to ClientCommand::Register
//   0x07 KeepAliveAnswer  1 byte, answer to ClientCommand::KeepAlive
//   0x09 CameraFrame      21 + size bytes (writer filter only)
//        0    1  0x09
//        1   16  rect: left, top, right, bottom, int32 each
//       17    4  size, uint32
//       21 size  JPEG, at most 1920 x 1080 x 3 bytes
//   0x0A AudioBlock       5 + size bytes (writer filter only)
//        0    1  0x0A
//        1    4  size, uint32
//        5 size  PCM, 44,100 Hz, 2 channels, 16-bit; 88,200 bytes = 0.5 s
//
// Each message is written whole by one writer; the Append functions build
// one message at the end of a caller's buffer (reused between frames).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/tag_index.h"

namespace common {

enum class ServerMessage : uint8_t {
    ScreenFrame = 0x02,
    EndOfStream = 0x03,
    Ack = 0x06,
    KeepAliveAnswer = 0x07,
    CameraFrame = 0x09,
    AudioBlock = 0x0A,
};

namespace frame_stream {

constexpr size_t kScreenFrameHeaderSize = 1 + index_record::kSize;
constexpr size_t kCameraFrameHeaderSize = 1 + 16 + 4;
constexpr size_t kAudioBlockHeaderSize = 1 + 4;
static_assert(kScreenFrameHeaderSize == 33);
static_assert(kCameraFrameHeaderSize == 21);

constexpr uint32_t kMaxCameraPayload = 1920u * 1080u * 3u;  // 6,220,800
constexpr uint32_t kAudioBlockBytes = 88200;                // half a second
// No sender means a payload larger than this; a reader that meets one has
// lost its place in the stream.
constexpr uint32_t kPayloadHardCap = 64u << 20;
// The capture server's TCP port, as a service name for getaddrinfo.
inline constexpr const char* kDefaultService = "20715";

// One screen frame: `record` as given, except that its size field is the
// payload's length (the offset is sent as the caller set it, normally 0).
void AppendScreenFrame(std::vector<uint8_t>& out, const tagINDEX& record, std::span<const uint8_t> payload);
void AppendCameraFrame(std::vector<uint8_t>& out, const Rect& rect, std::span<const uint8_t> payload);
void AppendAudioBlock(std::vector<uint8_t>& out, std::span<const uint8_t> pcm);
// A message without a body: EndOfStream, Ack or KeepAliveAnswer.
void AppendBare(std::vector<uint8_t>& out, ServerMessage type);

}  // namespace frame_stream
}  // namespace common
