// demo_firmware PATH [coff0|coff0id|coff1|coff2] [little|big]
//
// Writes a TI COFF firmware file (COFF2, little-endian by default) with the
// sections a real one has: code, initialised data under a long name,
// zero-filled `.bss`, auto-initialisation records in `.cinit`, and a section
// the loader leaves alone. Prints how many bytes of DSP memory loading it
// fills.
#include "tests/support/coff_builder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

using testsupport::CoffBuilder;
using testsupport::CoffByteOrder;
using testsupport::CoffVersion;

// Builds bytes that differ from section to section by seed. The term i * 7 alone repeats every 256
// bytes, because 7 * 256 wraps to 0, so i >> 8 shifts each 256-byte block by one more. For seed
// 0x11 the bytes run 0x11, 0x18, and so on, and byte 256 is 0x12.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Exact match only; on an unknown name `version` is left as it was and the function returns false.
bool ParseVersion(std::string_view text, CoffVersion* version) {
    const std::pair<std::string_view, CoffVersion> names[] = {{"coff0", CoffVersion::Coff0},
                                                               {"coff0id", CoffVersion::Coff0TargetId},
                                                               {"coff1", CoffVersion::Coff1},
                                                               {"coff2", CoffVersion::Coff2}};
    for (const auto& [name, value] : names) {
        if (text == name) {
            *version = value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CoffVersion version = CoffVersion::Coff2;
    CoffByteOrder order = CoffByteOrder::Little;
    // Two to four arguments: PATH, then an optional version, then an optional byte order.
    // ParseVersion sets version as a side effect here, while argv[3] is only checked and the order
    // is set below.
    if (argc < 2 || argc > 4 || (argc > 2 && !ParseVersion(argv[2], &version)) ||
        (argc > 3 && std::strcmp(argv[3], "little") != 0 && std::strcmp(argv[3], "big") != 0)) {
        std::fprintf(stderr, "usage: demo_firmware PATH [coff0|coff0id|coff1|coff2] [little|big]\n");
        return 2;
    }
    // Only "big" changes the default; "little" was accepted above and leaves it as it is.
    if (argc > 3 && std::strcmp(argv[3], "big") == 0) order = CoffByteOrder::Big;

    CoffBuilder builder(version, order);
    builder.Section({.name = ".text", .address = 0x00000400, .data = Pattern(6000, 0x11), .flags = 0x20})
        .Section({.name = ".far_tables", .address = 0x80000000, .data = Pattern(20000, 0x5A), .flags = 0x40})
        .Section({.name = ".bss", .address = 0x80010000, .size = 4096, .flags = 0x80, .rawData = false})
        .Cinit({{.address = 0x80010010, .data = Pattern(12, 0x21)},
                {.address = 0x80010100, .data = Pattern(300, 0x33)}})
        .Section({.name = ".debug", .data = Pattern(64, 0x77), .flags = 0x01});
    const std::vector<uint8_t> file = builder.Build();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    // Checked after close, so a file that could not be opened or written fails here too.
    if (!out) {
        std::fprintf(stderr, "demo_firmware: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes, %zu bytes of DSP memory\n", argv[1], file.size(), builder.Image().size());
    return 0;
}
