// The duration read from an ASF header's own bytes: the File Properties
// object's play duration less its preroll (the low 32 bits, as the demuxer
// subtracts it from the samples' times), 0 or less where the preroll is the
// longer, and nothing where the header gives none.
#include "platform/media/asf_header_duration.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/media/memory_read_stream.h"
#include "tests/platform/media/asf_header_bytes.h"

namespace {

constexpr mediatest::Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr mediatest::Guid kOtherObject = {1, 2, 3};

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
    return mediatest::AsfHeaderObject({mediatest::AsfObject(kOtherObject, std::vector<uint8_t>(10), objectSize),
                                       mediatest::AsfObject(kFileProperties, fileProperties)},
                                      objects);
}

TEST(AsfHeaderDuration, PlayDurationLessPrerollOrNothing) {
    constexpr int64_t kPlay = 612'345'678;  // 100 ns
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<int64_t> duration;
    } cases[] = {
        {"a finished file", Header(FilePropertiesBody(kPlay, 3'100, 2)), kPlay - 31'000'000},
        {"a broadcast", Header(FilePropertiesBody(kPlay, 3'100, 3)), std::nullopt},
        {"no play duration (written to a pipe)", Header(FilePropertiesBody(0, 3'100, 2)), std::nullopt},
        {"a play duration beyond 64 signed bits", Header(FilePropertiesBody(uint64_t{1} << 63, 0, 2)), std::nullopt},
        {"a preroll as long as the play", Header(FilePropertiesBody(31'000'000, 3'100, 2)), 0},
        {"a preroll longer than the play", Header(FilePropertiesBody(kPlay, 64'000, 2)), kPlay - 640'000'000},
        {"a preroll beyond 32 bits", Header(FilePropertiesBody(kPlay, (uint64_t{7} << 32) + 3'100, 2)),
         kPlay - 31'000'000},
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
