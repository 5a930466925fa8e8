// The duration read from an ASF header's own bytes: the File Properties
// object's play duration less its preroll, and nothing where the header
// gives none or a crafted one.
#include "platform/media/asf_header_duration.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/media/memory_read_stream.h"

namespace {

constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kOtherObject[16] = {1, 2, 3};

void PutObject(std::vector<uint8_t>& out, const uint8_t (&guid)[16], uint64_t size, std::vector<uint8_t> body) {
    out.insert(out.end(), guid, guid + 16);
    uint8_t field[8];
    platform::WriteLe64(field, size);
    out.insert(out.end(), field, field + 8);
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> FilePropertiesBody(uint64_t playDuration, uint64_t prerollMs, uint32_t flags) {
    std::vector<uint8_t> body(80);
    platform::WriteLe64(body.data() + 40, playDuration);
    platform::WriteLe64(body.data() + 56, prerollMs);
    platform::WriteLe32(body.data() + 64, flags);
    return body;
}

// A header object holding an unknown object, then File Properties (unless
// `objects` stops before it); `objectSize` replaces the unknown object's
// size when given.
std::vector<uint8_t> Header(std::vector<uint8_t> fileProperties, uint32_t objects = 2,
                            std::optional<uint64_t> objectSize = std::nullopt) {
    std::vector<uint8_t> inner;
    PutObject(inner, kOtherObject, objectSize.value_or(24 + 10), std::vector<uint8_t>(10));
    PutObject(inner, kFileProperties, 24 + fileProperties.size(), fileProperties);
    std::vector<uint8_t> file;
    std::vector<uint8_t> head(6);
    platform::WriteLe32(head.data(), objects);
    PutObject(file, kHeaderObject, 30 + inner.size(), head);
    file.insert(file.end(), inner.begin(), inner.end());
    return file;
}

TEST(AsfHeaderDuration, PlayDurationLessPrerollOrNothing) {
    constexpr uint64_t kPlay = 612'345'678;  // 100 ns
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<uint64_t> duration;
    } cases[] = {
        {"a finished file", Header(FilePropertiesBody(kPlay, 3'100, 2)), kPlay - 31'000'000},
        {"a broadcast", Header(FilePropertiesBody(kPlay, 3'100, 3)), std::nullopt},
        {"no play duration (written to a pipe)", Header(FilePropertiesBody(0, 3'100, 2)), std::nullopt},
        {"a preroll as long as the play", Header(FilePropertiesBody(31'000'000, 3'100, 2)), std::nullopt},
        {"a preroll that overflows in 100 ns", Header(FilePropertiesBody(kPlay, UINT64_MAX / 1000, 2)), std::nullopt},
        {"File Properties cut short", Header(std::vector<uint8_t>(79)), std::nullopt},
        {"File Properties past the counted objects", Header(FilePropertiesBody(kPlay, 0, 2), 1), std::nullopt},
        {"an object of no size", Header(FilePropertiesBody(kPlay, 0, 2), 2, 0), std::nullopt},
        {"an object past the header", Header(FilePropertiesBody(kPlay, 0, 2), 2, UINT64_MAX - 8), std::nullopt},
        {"no header object", std::vector<uint8_t>(200, 0x30), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryReadStream stream(c.bytes);
        EXPECT_EQ(platform::ReadAsfHeaderDuration(stream), c.duration);
    }
}

}  // namespace
