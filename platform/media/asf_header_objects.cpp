/*
 * Walks the ASF header with checked seeks and reads. ReadAsfBytes seeks, then reads until every
 * byte has arrived. The walk reads the 30-byte header object, then each 24-byte object head in
 * turn, and hands the visitor that object's body offset and size. Every size is checked against
 * the header's declared end before it is used.
 */
#include "platform/media/asf_header_objects.h"

#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/media/read_stream.h"

namespace platform {
namespace {

constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint32_t kHeaderObjectSize = 30;
constexpr uint32_t kObjectHeadSize = 24;

}  // namespace

bool ReadAsfBytes(ReadStream& stream, uint64_t offset, uint8_t* buffer, uint32_t size) {
    uint64_t position = 0;
    // An offset above INT64_MAX cannot be passed as Seek's signed offset.
    if (offset > INT64_MAX || !MediaSucceeded(stream.Seek(static_cast<int64_t>(offset), kStreamSeekSet, position))) {
        return false;
    }
    for (uint32_t done = 0; done < size;) {
        uint32_t got = 0;
        // A read of 0 bytes is the stream's end and fails instead of looping.
        if (!MediaSucceeded(stream.Read(buffer + done, size - done, got)) || got == 0) return false;
        done += got;
    }
    return true;
}

bool WalkAsfHeaderObjects(ReadStream& stream, const std::function<bool(const AsfHeaderObject&)>& visit) {
    uint8_t head[kHeaderObjectSize];
    if (!ReadAsfBytes(stream, 0, head, sizeof head) || std::memcmp(head, kHeaderObject, 16) != 0) return false;
    const uint64_t headerEnd = ReadLe64(head + 16);
    const uint32_t objects = ReadLe32(head + 24);
    uint64_t at = kHeaderObjectSize;
    for (uint32_t i = 0; i < objects && i < kMaxAsfHeaderObjects; ++i) {
        // Written as a subtraction so nothing overflows. A head that would end past headerEnd
        // stops the walk.
        if (headerEnd < kObjectHeadSize || at > headerEnd - kObjectHeadSize) break;
        uint8_t object[kObjectHeadSize];
        if (!ReadAsfBytes(stream, at, object, sizeof object)) break;
        const uint64_t size = ReadLe64(object + 16);
        // With a header end of 1000, an object at 900 claiming 200 bytes exceeds the 100 left and
        // ends the walk. A size under 24 is refused too, since it would not move past its own
        // head.
        if (size < kObjectHeadSize || size > headerEnd - at) break;
        if (!visit(AsfHeaderObject{object, at + kObjectHeadSize, size - kObjectHeadSize})) break;
        at += size;
    }
    // True even when the walk stopped early, since the header object itself was found.
    return true;
}

}  // namespace platform
