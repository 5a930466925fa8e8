#include "platform/screen/pixel_packing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Widths around the four-pixel step, with padded source rows.
class PixelPackingTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(PixelPackingTest, DropsTheFourthByteOfEveryPixel) {
    const int32_t width = GetParam();
    const int32_t height = 3;
    const size_t stride = static_cast<size_t>(width) * 4 + 8;
    std::vector<uint8_t> source(stride * height);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> expected;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &source[y * stride + x * 4];
            expected.insert(expected.end(), p, p + 3);
        }
    }
    std::vector<uint8_t> out(expected.size() + 4, 0xEE);
    platform::PackBgrxToBgr(source.data(), stride, width, height, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + expected.size()), expected);
    EXPECT_EQ(out[expected.size()], 0xEE);  // nothing written past the end
}

INSTANTIATE_TEST_SUITE_P(Widths, PixelPackingTest, ::testing::Values(1, 3, 4, 5, 7, 8, 9, 1920));

}  // namespace
