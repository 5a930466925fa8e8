/*
 * Checks both BGRX-to-BGR packers against a reference built in SetUp, in which each source pixel
 * is 4 bytes and each row carries 8 padding bytes. The expected output keeps the first 3 bytes of
 * every pixel, with rows packed back to back. The whole-image packer and the single-row portable
 * packer must both match it and must write nothing past their output.
 */
#include "platform/screen/pixel_packing.h"
#include "platform/screen/pixel_packing_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Widths around the steps of both packers (4 and 16 pixels), rows padded.
class PixelPackingTest : public ::testing::TestWithParam<int32_t> {
protected:
    static constexpr int32_t kHeight = 3;

    void SetUp() override {
        const int32_t width = GetParam();
        stride_ = static_cast<size_t>(width) * 4 + 8;
        source_.resize(stride_ * kHeight);
        // The bytes are filled with i*7+1 cut to 8 bits, so neighbouring bytes differ. For width 1
        // the stride is 12, and the expected bytes are 0-2, 12-14 and 24-26.
        for (size_t i = 0; i < source_.size(); ++i) source_[i] = static_cast<uint8_t>(i * 7 + 1);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &source_[y * stride_ + x * 4];
                expected_.insert(expected_.end(), p, p + 3);
            }
        }
    }

    size_t stride_ = 0;
    std::vector<uint8_t> source_;
    std::vector<uint8_t> expected_;
};

TEST_P(PixelPackingTest, FastestPackerDropsTheFourthByteOfEveryPixel) {
    // Four 0xEE guard bytes follow the expected length so that an overrun shows.
    std::vector<uint8_t> out(expected_.size() + 4, 0xEE);
    platform::PackBgrxToBgr(source_.data(), stride_, GetParam(), kHeight, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + expected_.size()), expected_);
    EXPECT_EQ(out[expected_.size()], 0xEE);  // nothing written past the end
}

TEST_P(PixelPackingTest, PortablePackerGivesTheSameBytes) {
    const size_t row = static_cast<size_t>(GetParam()) * 3;
    std::vector<uint8_t> out(row + 4, 0xEE);
    // The second source row, one stride in, must pack to the middle third of the expected bytes.
    platform::PackRowPortable(source_.data() + stride_, GetParam(), out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + row),
              std::vector<uint8_t>(expected_.begin() + row, expected_.begin() + 2 * row));
    EXPECT_EQ(out[row], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Widths, PixelPackingTest, ::testing::Values(1, 3, 4, 5, 15, 16, 17, 33, 1920));

}  // namespace
