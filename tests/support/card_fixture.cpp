/*
 * Builds the firmware file the card tests share and turns logged card controls into readable
 * lines. Describe reads each control's input as little-endian 32-bit words and formats them by
 * control code, so a test can compare a whole log against expected text.
 */
#include "tests/support/card_fixture.h"

#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"

#include <cstdio>
#include <fstream>

namespace testsupport {

namespace card = platform::card;

CoffBuilder CardFirmware() {
    // Byte i is seed + 3i, truncated to 8 bits; seed 2 gives 2, 5, 8, ... This keeps each
    // section's content distinct.
    const auto pattern = [](size_t size, uint8_t seed) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 3);
        return bytes;
    };
    CoffBuilder builder(CoffVersion::Coff2, CoffByteOrder::Little);
    // The 16-byte name ".far_data_tables" is longer than 8 bytes, so the file gets a string table.
    // .bss has rawData false, so its header states 4096 bytes but the file holds none of them.
    builder.Section({.name = ".text", .address = 0x400, .data = pattern(100, 1), .flags = 0x20})
        .Section({.name = ".far_data_tables", .address = 0x80010000, .data = pattern(20000, 2)})
        .Section({.name = ".bss", .address = 0x80000000, .size = 4096, .flags = 0x80, .rawData = false})
        .Cinit({{.address = 0x80000010, .data = pattern(12, 3)}, {.address = 0x80000100, .data = pattern(30, 4)}});
    return builder;
}

void WriteCardFirmware(const std::filesystem::path& path) {
    const std::vector<uint8_t> file = CardFirmware().Build();
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // once this function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

std::string Describe(const card::CardCall& call) {
    char text[96];
    // word(i) reads input bytes 4i to 4i+3 as a little-endian value, so the input must hold at
    // least 4(i+1) bytes.
    const auto word = [&](size_t index) { return platform::ReadLe32(call.input.data() + 4 * index); };
    switch (call.code) {
    case card::control::kWriteMemory:
        std::snprintf(text, sizeof text, "write @%08X %u", word(0), word(1));
        return text;
    case card::control::kReadMemory:
        std::snprintf(text, sizeof text, "read @%08X %u", word(0), word(1));
        return text;
    case card::control::kReadMailbox:
        // Only word 1 is printed, as the hex offset after "+".
        std::snprintf(text, sizeof text, "mbox read +%X", word(1));
        return text;
    case card::control::kWriteMailbox: {
        std::string line = "mbox write +";
        std::snprintf(text, sizeof text, "%X", word(1));
        line += text;
        // Each word from index 3 up to the end of the input is appended as eight hex digits.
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
        // Any other code prints its value in hex, so an unexpected control still shows up when a
        // log is compared.
        std::snprintf(text, sizeof text, "control %08X", call.code);
        return text;
    }
}

std::vector<std::string> Describe(const std::vector<card::CardCall>& calls) {
    std::vector<std::string> lines;
    // Gives one line per call, in log order.
    for (const card::CardCall& call : calls) lines.push_back(Describe(call));
    return lines;
}

}  // namespace testsupport
