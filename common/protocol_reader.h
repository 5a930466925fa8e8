#pragma once
// ProtocolReader: the client's side of the capture server's frame stream
// (layouts in server_message.h). It assembles one whole message at a time
// from a StreamSource, however the bytes are split across receives, and
// skips every type byte it does not handle (Ack and KeepAliveAnswer
// included), as the stream's readers always have.
//
// No size from the wire is trusted. A screen payload may be at most
// Limits::maxScreenPayload bytes, a camera payload Limits::maxCameraPayload,
// an audio block Limits::maxAudioPayload: the reader reads past a larger
// one (Skipped) and goes on with the next message, since the framing still
// holds. Only a size beyond frame_stream::kPayloadHardCap, which no sender
// means, ends the stream as a lost connection, before anything is allocated
// for it. The payload buffer is owned by the reader, reused between messages
// and grown only as bytes actually arrive, so a peer that announces a large
// size and sends little costs little.
//
// One thread reads; the reader is not locked.

#include <cstdint>
#include <span>
#include <vector>

#include "common/server_message.h"
#include "common/stream_source.h"
#include "common/tag_index.h"

namespace common {

struct FrameMessage {
    ServerMessage type = ServerMessage::EndOfStream;
    // ScreenFrame: the 32-byte record as received; its data points at the
    // payload.
    tagINDEX record;
    // CameraFrame: the rectangle.
    Rect rect;
    // ScreenFrame, CameraFrame, AudioBlock: the payload, valid until the
    // next call of Next.
    std::span<const uint8_t> payload;
    // Skipped: the size of the payload read past.
    uint32_t skippedSize = 0;
};

class ProtocolReader {
public:
    struct Limits {
        uint32_t maxScreenPayload = frame_stream::kPayloadHardCap;
        uint32_t maxCameraPayload = frame_stream::kMaxCameraPayload;
        uint32_t maxAudioPayload = frame_stream::kAudioBlockBytes;
    };

    enum class Status {
        Message,  // `message` holds a ScreenFrame, CameraFrame, AudioBlock or EndOfStream
        Skipped,  // a message above its limit was read past: `message` has its type
                  // (a screen frame also its record) and skippedSize; no payload
        Closed,   // the stream ended, between messages or inside one
        Lost,     // a receive failed or a size was beyond the hard cap; see Loss
    };
    enum class Loss { None, ReceiveError, ScreenTooLarge, CameraTooLarge, AudioTooLarge };

    explicit ProtocolReader(StreamSource& source) : ProtocolReader(source, Limits{}) {}
    ProtocolReader(StreamSource& source, Limits limits) : source_(source), limits_(limits) {}

    // Reads up to and including the next message that the client handles.
    // After Closed or Lost the stream has lost its place: call no more.
    Status Next(FrameMessage& message);

    // Why the last Next returned Lost.
    Loss LastLoss() const { return loss_; }

private:
    // Reads a payload of `size` bytes, or past it when it exceeds `limit`.
    Status ReadPayload(uint32_t size, uint32_t limit, FrameMessage& message);
    Status Fail(ReadStatus status);

    StreamSource& source_;
    Limits limits_;
    std::vector<uint8_t> payload_;
    Loss loss_ = Loss::None;
};

}  // namespace common
