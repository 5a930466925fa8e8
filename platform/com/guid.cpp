/*
 * Converts GUIDs to and from their 38-character braced registry text. ToString prints fixed-width
 * uppercase hex, and ParseGuid checks length, braces and dash positions before reading each field
 * through ReadHex at fixed offsets.
 */
#include "platform/com/guid.h"

#include <charconv>
#include <cstdio>

namespace platform::com {
namespace {

// Reads exactly `digits` hex digits at `at`; false on anything else.
bool ReadHex(std::string_view text, size_t at, size_t digits, uint64_t& value) {
    // The caller must keep at + digits within text; ParseGuid makes sure of this by checking the
    // length of 38 before any read.
    const char* begin = text.data() + at;
    const char* end = begin + digits;
    const auto [stop, error] = std::from_chars(begin, end, value, 16);
    // Both checks are needed: for "0x12", from_chars reads "0" and stops at 'x', so stop != end
    // rejects it. A '-' is refused because the target is unsigned.
    return error == std::errc() && stop == end;
}

}  // namespace

std::string ToString(const GUID& guid) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return std::nullopt;
    }
    GUID guid;
    uint64_t value = 0;
    if (!ReadHex(text, 1, 8, value)) return std::nullopt;
    guid.data1 = static_cast<uint32_t>(value);
    if (!ReadHex(text, 10, 4, value)) return std::nullopt;
    guid.data2 = static_cast<uint16_t>(value);
    if (!ReadHex(text, 15, 4, value)) return std::nullopt;
    guid.data3 = static_cast<uint16_t>(value);
    // These are the offsets of the eight two-digit bytes: 20 and 22 come before the dash at 24,
    // then six follow from 25 to 35.
    const size_t starts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, starts[i], 2, value)) return std::nullopt;
        guid.data4[i] = static_cast<uint8_t>(value);
    }
    return guid;
}

}  // namespace platform::com
