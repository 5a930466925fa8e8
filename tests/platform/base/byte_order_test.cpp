/*
 * Checks the little- and big-endian 16- and 32-bit readers against one byte array.
 */
#include "platform/base/byte_order.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteOrderTest, ReadsAndWritesEachOrder) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(platform::ReadLe16(bytes), 0x3412);
    EXPECT_EQ(platform::ReadBe16(bytes), 0x1234);
    EXPECT_EQ(platform::ReadLe32(bytes), 0x78563412u);
    EXPECT_EQ(platform::ReadBe32(bytes), 0x12345678u);

    uint8_t out[4] = {};
    // Big endian puts the most significant byte first: A1 B2 C3 D4.
    platform::WriteBe32(out, 0xA1B2C3D4);
    EXPECT_EQ(platform::ReadBe32(out), 0xA1B2C3D4u);
    EXPECT_EQ(out[0], 0xA1);
    platform::WriteBe16(out, 0xE5F6);
    EXPECT_EQ(out[0], 0xE5);
    EXPECT_EQ(out[1], 0xF6);
    EXPECT_EQ(out[2], 0xC3);  // untouched
}

}  // namespace
