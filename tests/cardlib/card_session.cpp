#include "tests/cardlib/card_session.h"

#include "cardlib/wendrick.h"
#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace cardlib_test {

namespace card = platform::card;

card::SimulatedCardConfig SmallCard() {
    card::SimulatedCardConfig config;
    config.frameWidth = 64;
    config.frameHeight = 48;
    config.handshakeReadsBeforeReady = 1;
    config.sourcePollsBeforePresent = 2;
    return config;
}

testsupport::CoffBuilder Firmware() {
    const auto pattern = [](size_t size, uint8_t seed) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 3);
        return bytes;
    };
    testsupport::CoffBuilder builder(testsupport::CoffVersion::Coff2, testsupport::CoffByteOrder::Little);
    builder.Section({.name = ".text", .address = 0x400, .data = pattern(100, 1), .flags = 0x20})
        .Section({.name = ".far_data_tables", .address = 0x80010000, .data = pattern(20000, 2)})
        .Section({.name = ".bss", .address = 0x80000000, .size = 4096, .flags = 0x80, .rawData = false})
        .Cinit({{.address = 0x80000010, .data = pattern(12, 3)}, {.address = 0x80000100, .data = pattern(30, 4)}});
    return builder;
}

std::string Describe(const card::CardCall& call) {
    char text[96];
    const auto word = [&](size_t index) { return platform::ReadLe32(call.input.data() + 4 * index); };
    switch (call.code) {
    case card::control::kWriteMemory:
        std::snprintf(text, sizeof text, "write @%08X %u", word(0), word(1));
        return text;
    case card::control::kReadMemory:
        std::snprintf(text, sizeof text, "read @%08X %u", word(0), word(1));
        return text;
    case card::control::kReadMailbox:
        std::snprintf(text, sizeof text, "mbox read +%X", word(1));
        return text;
    case card::control::kWriteMailbox: {
        std::string line = "mbox write +";
        std::snprintf(text, sizeof text, "%X", word(1));
        line += text;
        for (size_t i = 3; 4 * i < call.input.size(); ++i) {
            std::snprintf(text, sizeof text, " %08X", word(i));
            line += text;
        }
        return line;
    }
    case card::control::kNotifyCommand:
        std::snprintf(text, sizeof text, "notify %08X", word(0));
        return text;
    case card::control::kPreLoad1:
        return "preload1";
    case card::control::kPreLoad2:
        return "preload2";
    case card::control::kStartFirmware:
        return "start";
    case card::control::kTestDevice:
        return "test";
    case card::control::kFrameBufferAddress:
        return "address";
    case card::control::kGetData:
        return "data";
    default:
        std::snprintf(text, sizeof text, "control %08X", call.code);
        return text;
    }
}

std::vector<std::string> Describe(const std::vector<card::CardCall>& calls) {
    std::vector<std::string> lines;
    for (const card::CardCall& call : calls) lines.push_back(Describe(call));
    return lines;
}

size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

CardTest::CardTest(card::SimulatedCardConfig config) : card_(config), firmware_(folder_ / "Wyncoral-yuv.out") {
    const std::vector<uint8_t> file = Firmware().Build();
    std::ofstream(firmware_, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

int CardTest::OpenAndLoad() {
    int device = card::kInvalidCardHandle;
    EXPECT_EQ(dsp_open(0, &device), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_load(device, firmware_.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    return device;
}

int CardTest::OpenLoadAndSetUp() {
    const int device = OpenAndLoad();
    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, 5000, block), 0);
    ::testing::internal::GetCapturedStderr();
    return device;
}

std::vector<card::CardCall> CardTest::CallsSinceMark() const {
    const std::vector<card::CardCall> calls = card_.Calls();
    return {calls.begin() + static_cast<ptrdiff_t>(std::min(mark_, calls.size())), calls.end()};
}

}  // namespace cardlib_test
