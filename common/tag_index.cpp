/*
 * Converts tagINDEX to and from its 32-byte little-endian form, one field at a time at fixed
 * offsets. The in-memory data pointer is neither written nor read.
 */
#include "common/tag_index.h"

#include "platform/base/byte_order.h"

namespace common::index_record {

using platform::ReadLe16;
using platform::ReadLe32;
using platform::WriteLe16;
using platform::WriteLe32;

void Encode(const tagINDEX& record, uint8_t* out) {
    WriteLe16(out + 0, static_cast<uint16_t>(record.type));
    WriteLe16(out + 2, static_cast<uint16_t>(record.flags));
    WriteLe32(out + 4, record.time);
    WriteLe32(out + 8, record.size);
    // Signed coordinates go out as their two's-complement bits, and Decode's casts back to int32
    // restore them; for example, left -1 is written as four 0xFF bytes.
    WriteLe32(out + 12, static_cast<uint32_t>(record.rect.left));
    WriteLe32(out + 16, static_cast<uint32_t>(record.rect.top));
    WriteLe32(out + 20, static_cast<uint32_t>(record.rect.right));
    WriteLe32(out + 24, static_cast<uint32_t>(record.rect.bottom));
    WriteLe32(out + 28, record.offset);
}

Bytes Encode(const tagINDEX& record) {
    Bytes bytes;
    // Bytes is a std::array of kSize, so the pointer overload fills exactly its 32 bytes.
    Encode(record, bytes.data());
    return bytes;
}

void Decode(const uint8_t* in, tagINDEX& record) {
    record.type = static_cast<int16_t>(ReadLe16(in + 0));
    record.flags = static_cast<int16_t>(ReadLe16(in + 2));
    record.time = ReadLe32(in + 4);
    record.size = ReadLe32(in + 8);
    record.rect.left = static_cast<int32_t>(ReadLe32(in + 12));
    record.rect.top = static_cast<int32_t>(ReadLe32(in + 16));
    record.rect.right = static_cast<int32_t>(ReadLe32(in + 20));
    record.rect.bottom = static_cast<int32_t>(ReadLe32(in + 24));
    record.offset = ReadLe32(in + 28);
}

}  // namespace common::index_record
