/*
 * Finds the File Properties object by walking the header, reads its fixed body, and turns its play
 * duration and preroll into a duration on libavformat's sample time line.
 */
#include "platform/media/asf_header_duration.h"

#include <cstring>

#include "platform/base/byte_order.h"

namespace platform {
namespace {

constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint32_t kFilePropertiesBodySize = 80;
constexpr uint32_t kBroadcastFlag = 0x1;

std::optional<int64_t> DurationOf(const uint8_t* body) {
    const uint64_t playDuration = ReadLe64(body + 40);
    // The demuxer takes the preroll's low 32 bits: no product overflows.
    const int64_t preroll = int64_t{ReadLe32(body + 56)} * 10'000;
    const uint32_t flags = ReadLe32(body + 64);
    // A play duration above INT64_MAX would turn negative in the cast below.
    if ((flags & kBroadcastFlag) || playDuration == 0 || playDuration > INT64_MAX) return std::nullopt;
    return static_cast<int64_t>(playDuration) - preroll;
}

}  // namespace

std::optional<int64_t> ReadAsfHeaderDuration(ReadStream& stream) {
    std::optional<int64_t> duration;
    WalkAsfHeaderObjects(stream, [&](const AsfHeaderObject& object) {
        if (std::memcmp(object.guid, kFileProperties, 16) != 0) return true;
        uint8_t body[kFilePropertiesBodySize];
        if (object.bodySize >= sizeof body && ReadAsfBytes(stream, object.bodyOffset, body, sizeof body)) {
            duration = DurationOf(body);
        }
        // The walk stops at the first File Properties object, whether or not its body could be
        // read.
        return false;
    });
    return duration;
}

}  // namespace platform
