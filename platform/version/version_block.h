#pragma once
// The version block: what a program says of its version, as string tables
// keyed by language and code page, queried with the path
// "\StringFileInfo\<language><code page>\<key>" (for example
// "\StringFileInfo\080403A8\FileVersion": Chinese, code page 936).
//
// Bytes, little-endian, in the program's ELF section ".kvd_version":
//
//   offset  size  field
//        0     4  magic "KVDV"
//        4     2  table count
//   then per table:
//              8  language and code page, 8 hexadecimal digits ("080403A8")
//              2  string count
//   then per string:
//              2  key length k, then k bytes of key (UTF-8)
//              2  value length v, then v bytes of value (UTF-8)
//
// The bytes end with the last string. Every length is checked against what
// holds it; a block with anything wrong is no block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::version {

inline constexpr char kVersionSectionName[] = ".kvd_version";
inline constexpr char kChineseLanguageTable[] = "080403A8";
// A block larger than this is not read.
inline constexpr size_t kMaxVersionBlockSize = 64 * 1024;

struct VersionStringTable {
    std::string language;  // 8 hexadecimal digits
    std::vector<std::pair<std::string, std::string>> strings;
};

// The bytes of a block holding `tables`; empty when a table's language is not
// 8 hexadecimal digits or a count or length does not fit 16 bits.
std::vector<uint8_t> EncodeVersionBlock(const std::vector<VersionStringTable>& tables);

class VersionBlock {
public:
    // The block in `bytes`, or none when they are not one well-formed block.
    static std::optional<VersionBlock> Parse(const uint8_t* bytes, size_t size);

    // The value at "\StringFileInfo\<table>\<key>" (the language table's
    // digits compared without regard to case, the key exactly); none when
    // the path has another form or names nothing.
    std::optional<std::string> Query(std::string_view path) const;

    const std::vector<VersionStringTable>& Tables() const { return tables_; }

private:
    std::vector<VersionStringTable> tables_;
};

}  // namespace platform::version
