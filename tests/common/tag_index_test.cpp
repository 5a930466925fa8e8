#include "common/tag_index.h"

#include <gtest/gtest.h>

namespace {

using common::tagINDEX;

TEST(TagIndex, EncodesFieldByFieldLittleEndian) {
    tagINDEX record;
    record.type = 1;
    record.flags = 2;
    record.time = 0x01020304;
    record.size = 0x30303030;
    record.rect = {-1, 2, 0x7FFFFFFF, 4};
    record.offset = 0x009E3404;
    const auto bytes = common::index_record::Encode(record);
    const uint8_t expected[32] = {1, 0, 2, 0, 4, 3, 2, 1, '0', '0', '0', '0', 0xFF, 0xFF, 0xFF, 0xFF,
                                  2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0, 0, 0x04, 0x34, 0x9E, 0};
    EXPECT_EQ(0, memcmp(bytes.data(), expected, 32));

    uint8_t payload = 0;
    tagINDEX back;
    back.data = &payload;
    common::index_record::Decode(bytes.data(), back);
    EXPECT_EQ(back.type, 1);
    EXPECT_EQ(back.flags, 2);
    EXPECT_EQ(back.time, record.time);
    EXPECT_EQ(back.size, record.size);
    EXPECT_EQ(back.rect, record.rect);
    EXPECT_EQ(back.offset, record.offset);
    EXPECT_EQ(back.data, &payload);  // the caller's buffer survives a read
}

}  // namespace
