#pragma once
// ASF header bytes built by tests: objects (a GUID, a size, a body) inside a
// header object, sizes and counts given or made to lie.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

using Guid = uint8_t[16];

// One object; its size field says 24 + the body's length unless `size`
// gives another.
std::vector<uint8_t> AsfObject(const Guid& guid, const std::vector<uint8_t>& body,
                               std::optional<uint64_t> size = std::nullopt);
// A header object holding the objects one after the other; its count says
// how many there are unless `count` gives another.
std::vector<uint8_t> AsfHeaderObject(const std::vector<std::vector<uint8_t>>& objects,
                                     std::optional<uint32_t> count = std::nullopt);

// Fields of a body, appended little-endian.
void PutLe16(std::vector<uint8_t>& out, uint16_t value);
void PutLe32(std::vector<uint8_t>& out, uint32_t value);
void PutLe64(std::vector<uint8_t>& out, uint64_t value);
// The text as UTF-16LE code units, with a NUL when `nul`.
std::vector<uint8_t> Utf16Le(const std::u16string& text, bool nul = true);

}  // namespace mediatest
