#include "platform/media/asf_header_duration.h"

#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/media/read_stream.h"

namespace platform {
namespace {

// Object GUIDs as they lie in the file.
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint32_t kHeaderObjectSize = 30;
constexpr uint32_t kObjectHeadSize = 24;
constexpr uint32_t kFilePropertiesBodySize = 80;
constexpr uint32_t kBroadcastFlag = 0x1;

bool ReadAt(ReadStream& stream, uint64_t offset, uint8_t* buffer, uint32_t size) {
    uint64_t position = 0;
    if (offset > INT64_MAX || !MediaSucceeded(stream.Seek(static_cast<int64_t>(offset), kStreamSeekSet, position))) {
        return false;
    }
    for (uint32_t done = 0; done < size;) {
        uint32_t got = 0;
        if (!MediaSucceeded(stream.Read(buffer + done, size - done, got)) || got == 0) return false;
        done += got;
    }
    return true;
}

std::optional<uint64_t> DurationOf(const uint8_t* body) {
    const uint64_t playDuration = ReadLe64(body + 40);
    const uint64_t preroll = ReadLe64(body + 56);
    const uint32_t flags = ReadLe32(body + 64);
    if (flags & kBroadcastFlag) return std::nullopt;
    // Compared in milliseconds first: a crafted preroll would overflow in
    // 100-ns units.
    if (preroll > playDuration / 10'000 || playDuration == preroll * 10'000) return std::nullopt;
    return playDuration - preroll * 10'000;
}

}  // namespace

std::optional<uint64_t> ReadAsfHeaderDuration(ReadStream& stream) {
    uint8_t head[kHeaderObjectSize];
    if (!ReadAt(stream, 0, head, sizeof head) || std::memcmp(head, kHeaderObject, 16) != 0) return std::nullopt;
    const uint64_t headerEnd = ReadLe64(head + 16);
    const uint32_t objects = ReadLe32(head + 24);
    uint64_t at = kHeaderObjectSize;
    for (uint32_t i = 0; i < objects && i < kMaxAsfHeaderObjects; ++i) {
        if (headerEnd < kObjectHeadSize || at > headerEnd - kObjectHeadSize) break;
        uint8_t object[kObjectHeadSize];
        if (!ReadAt(stream, at, object, sizeof object)) break;
        const uint64_t size = ReadLe64(object + 16);
        if (size < kObjectHeadSize || size > headerEnd - at) break;
        if (std::memcmp(object, kFileProperties, 16) == 0) {
            uint8_t body[kFilePropertiesBodySize];
            if (size < kObjectHeadSize + sizeof body || !ReadAt(stream, at + kObjectHeadSize, body, sizeof body)) {
                return std::nullopt;
            }
            return DurationOf(body);
        }
        at += size;
    }
    return std::nullopt;
}

}  // namespace platform
