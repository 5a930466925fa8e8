/*
 * Checks the 32-byte index record codec and two Rect queries against hand-worked values. Encoding
 * writes each field little-endian in declaration order, and decoding restores every field while
 * leaving the payload pointer alone. Holds accepts only non-empty rectangles inside the area.
 * SidesWithin rejects a side above its limit, even when the width overflows 32 bits.
 */
#include "common/tag_index.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    // Type and flags take two bytes each, and time, size, the four rect sides and offset take four
    // each. So 0x30303030 becomes four ASCII '0' bytes and -1 becomes four 0xFF bytes.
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

TEST(Rect, HoldsOnlyNonEmptyRectanglesWhollyInside) {
    const common::Rect area{10, 20, 110, 220};
    struct Case {
        common::Rect inner;
        bool held;
    };
    const Case cases[] = {
        {{10, 20, 110, 220}, true},  {{50, 50, 60, 60}, true},   {{9, 20, 110, 220}, false},
        {{10, 19, 110, 220}, false}, {{10, 20, 111, 220}, false}, {{10, 20, 110, 221}, false},
        {{50, 50, 50, 60}, false},   {{60, 50, 50, 60}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area.Holds(c.inner), c.held)
            << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom;
    }
}

TEST(Rect, SidesWithinCountsInSixtyFourBits) {
    int width = 0, height = 0;
    // Width 10 fits, but height 20 exceeds 16; the next case shows that a side equal to the limit
    // passes.
    EXPECT_FALSE((common::Rect{-5, 0, 5, 20}).SidesWithin(16, width, height));
    EXPECT_TRUE((common::Rect{-5, 0, 5, 16}).SidesWithin(16, width, height));
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 16);
    // INT32_MAX minus INT32_MIN is 4294967295, which only a 64-bit count holds, and it is above
    // the limit.
    EXPECT_FALSE((common::Rect{INT32_MIN, 0, INT32_MAX, 1}).SidesWithin(INT32_MAX, width, height));
}

}  // namespace
