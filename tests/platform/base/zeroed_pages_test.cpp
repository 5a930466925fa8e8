/*
 * Checks ZeroedPages, a movable owner of a zero-filled writable block: a size that is not a page
 * multiple is kept exactly, a move hands the block over and leaves the source empty with size 0,
 * and reset or size 0 leaves an empty holder.
 */
#include "platform/base/zeroed_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

TEST(ZeroedPagesTest, HoldsZeroedWritableBytesAndHandsThemOverOnMove) {
    constexpr size_t kSize = 3 * 1024 * 1024 + 5;
    platform::ZeroedPages pages(kSize);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages.size(), kSize);
    EXPECT_TRUE(std::all_of(pages.get(), pages.get() + kSize, [](uint8_t b) { return b == 0; }));
    pages.get()[kSize - 1] = 7;

    platform::ZeroedPages moved = std::move(pages);
    EXPECT_FALSE(pages);
    EXPECT_EQ(pages.size(), 0u);
    EXPECT_EQ(moved.get()[kSize - 1], 7);
    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(platform::ZeroedPages(0));
}

}  // namespace
