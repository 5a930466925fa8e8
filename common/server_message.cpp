/*
 * Builds frame-stream messages at the end of a caller's buffer. Each Append grows the buffer once
 * by header plus body, writes the type byte and the little-endian header fields, then copies the
 * payload.
 */
#include "common/server_message.h"

#include <algorithm>

#include "platform/base/byte_order.h"

namespace common::frame_stream {
namespace {

// Returns where the new bytes start; the pointer is valid only until the buffer resizes again, so
// each message is filled in before the next Grow.
uint8_t* Grow(std::vector<uint8_t>& out, size_t bytes) {
    const size_t at = out.size();
    out.resize(at + bytes);
    return out.data() + at;
}

// Sixteen bytes in the order left, top, right, bottom, as the CameraFrame layout requires.
void PutRect(uint8_t* p, const Rect& rect) {
    platform::WriteLe32(p, static_cast<uint32_t>(rect.left));
    platform::WriteLe32(p + 4, static_cast<uint32_t>(rect.top));
    platform::WriteLe32(p + 8, static_cast<uint32_t>(rect.right));
    platform::WriteLe32(p + 12, static_cast<uint32_t>(rect.bottom));
}

}  // namespace

void AppendScreenFrame(std::vector<uint8_t>& out, const tagINDEX& record, std::span<const uint8_t> payload) {
    tagINDEX sent = record;
    // The size field comes from the payload, so the header matches the bytes that follow whatever
    // record.size held.
    sent.size = static_cast<uint32_t>(payload.size());
    uint8_t* p = Grow(out, kScreenFrameHeaderSize + payload.size());
    p[0] = static_cast<uint8_t>(ServerMessage::ScreenFrame);
    // The 32-byte record starts right after the type byte, so the payload begins at 33.
    index_record::Encode(sent, p + 1);
    std::copy(payload.begin(), payload.end(), p + kScreenFrameHeaderSize);
}

void AppendCameraFrame(std::vector<uint8_t>& out, const Rect& rect, std::span<const uint8_t> payload) {
    uint8_t* p = Grow(out, kCameraFrameHeaderSize + payload.size());
    p[0] = static_cast<uint8_t>(ServerMessage::CameraFrame);
    PutRect(p + 1, rect);
    // The size follows the 16-byte rectangle at offset 17, and the payload starts at 21.
    platform::WriteLe32(p + 17, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), p + kCameraFrameHeaderSize);
}

void AppendAudioBlock(std::vector<uint8_t>& out, std::span<const uint8_t> pcm) {
    uint8_t* p = Grow(out, kAudioBlockHeaderSize + pcm.size());
    p[0] = static_cast<uint8_t>(ServerMessage::AudioBlock);
    platform::WriteLe32(p + 1, static_cast<uint32_t>(pcm.size()));
    std::copy(pcm.begin(), pcm.end(), p + kAudioBlockHeaderSize);
}

void AppendBare(std::vector<uint8_t>& out, ServerMessage type) { out.push_back(static_cast<uint8_t>(type)); }

}  // namespace common::frame_stream
