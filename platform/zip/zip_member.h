#pragma once
// ZipMember: one entry of a ZIP archive's central directory, as listed by
// ZipArchive.

#include <cstdint>
#include <string>

namespace platform::zip {

// Host systems of the "version made by" field that decide how external
// attributes read.
inline constexpr uint8_t kHostDos = 0;
inline constexpr uint8_t kHostUnix = 3;

struct ZipMember {
    uint64_t index = 0;
    // The name's bytes as stored.
    std::string rawName;
    // The name is marked as UTF-8 (general purpose bit 11, or a Unicode
    // path field); always true for an ASCII name, where it decides nothing.
    bool utf8Flag = false;
    // The name as UTF-8: as stored when marked or when valid UTF-8,
    // otherwise read as GBK (platform::AnsiToUtf8). Separators are as stored.
    std::string name;
    uint64_t size = 0;  // uncompressed
    uint64_t compressedSize = 0;
    uint8_t hostSystem = kHostDos;
    // Unix: the file mode in the upper 16 bits; DOS: attribute bits below.
    uint32_t externalAttributes = 0;
};

}  // namespace platform::zip
