/*
 * Reads the first four bytes as one big-endian word and takes the three fields from its top 25
 * bits, ignoring any bytes after the fourth.
 */
#include "platform/media/wmv2_private_bytes.h"

namespace platform {

std::optional<Wmv2PrivateBytes> ParseWmv2PrivateBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const uint32_t bits = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    Wmv2PrivateBytes fields;
    fields.frameRate = bits >> 27;
    fields.bitRateKbit = (bits >> 16) & 0x7FFu;
    fields.codingTools = (bits >> 7) & 0x1FFu;
    return fields;
}

}  // namespace platform
