/*
 * Builds ASF header bytes for tests. It provides little-endian field writers, UTF-16LE text, and
 * objects made of a 16-byte GUID, a 64-bit size and a body. AsfHeaderObject joins finished objects
 * after a 30-byte header prefix, and both builders let a test override the size or count so they
 * lie.
 */
#include "tests/platform/media/asf_header_bytes.h"

#include "platform/base/byte_order.h"

namespace mediatest {

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
    uint8_t field[2];
    platform::WriteLe16(field, value);
    out.insert(out.end(), field, field + 2);
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t field[4];
    platform::WriteLe32(field, value);
    out.insert(out.end(), field, field + 4);
}

void PutLe64(std::vector<uint8_t>& out, uint64_t value) {
    uint8_t field[8];
    platform::WriteLe64(field, value);
    out.insert(out.end(), field, field + 8);
}

std::vector<uint8_t> Utf16Le(const std::u16string& text, bool nul) {
    std::vector<uint8_t> bytes;
    // Each code unit becomes two little-endian bytes, with no check on surrogate pairs.
    for (const char16_t unit : text) PutLe16(bytes, unit);
    if (nul) PutLe16(bytes, 0);
    return bytes;
}

std::vector<uint8_t> AsfObject(const Guid& guid, const std::vector<uint8_t>& body, std::optional<uint64_t> size) {
    std::vector<uint8_t> object(guid, guid + 16);
    // The default size counts the 24-byte prefix, so a 10-byte body gives 34.
    PutLe64(object, size.value_or(24 + body.size()));
    object.insert(object.end(), body.begin(), body.end());
    return object;
}

std::vector<uint8_t> AsfHeaderObject(const std::vector<std::vector<uint8_t>>& objects, std::optional<uint32_t> count) {
    constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    std::vector<uint8_t> inner;
    for (const std::vector<uint8_t>& object : objects) inner.insert(inner.end(), object.begin(), object.end());
    std::vector<uint8_t> head;
    // A given count is written as is, even when it differs from the number of objects that follow.
    PutLe32(head, count.value_or(static_cast<uint32_t>(objects.size())));
    head.insert(head.end(), {0x01, 0x02});  // reserved
    // The size is given explicitly because the children are appended after AsfObject returns. It
    // is 24 for the prefix plus 6 for the count and reserved bytes, plus the children.
    std::vector<uint8_t> header = AsfObject(kHeaderObject, head, 30 + inner.size());
    header.insert(header.end(), inner.begin(), inner.end());
    return header;
}

}  // namespace mediatest
