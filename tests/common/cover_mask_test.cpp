// CoverMask: a rectangle counts as covered only when later rectangles paint
// every one of its pixels.
#include "common/cover_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using common::Rect;
using common::CoverMask;

TEST(CoverMask, SaysCoveredOnlyWhenEveryPixelIs) {
    // Against an exact mask of pixels, over many random rectangles in an
    // area whose sides are not whole cells.
    const Rect area{5, 7, 5 + 203, 7 + 117};
    std::mt19937 random(42);
    auto randomRect = [&] {
        const int w = 1 + static_cast<int>(random() % 90);
        const int h = 1 + static_cast<int>(random() % 60);
        const int x = area.left + static_cast<int>(random() % static_cast<unsigned>(area.Width() - w + 1));
        const int y = area.top + static_cast<int>(random() % static_cast<unsigned>(area.Height() - h + 1));
        return Rect{x, y, x + w, y + h};
    };
    int covered = 0;
    for (int round = 0; round < 50; ++round) {
        CoverMask mask;
        mask.Reset(area);
        std::vector<uint8_t> exact(static_cast<size_t>(area.Width()) * area.Height(), 0);
        for (int i = 0; i < 40; ++i) {
            const Rect query = randomRect();
            bool all = true;
            for (int y = query.top; y < query.bottom; ++y) {
                for (int x = query.left; x < query.right; ++x) {
                    all = all && exact[static_cast<size_t>(y - area.top) * area.Width() + (x - area.left)];
                }
            }
            if (mask.Covers(query)) {
                ++covered;
                ASSERT_TRUE(all) << "round " << round << " query " << i;
            }
            const Rect added = randomRect();
            mask.Add(added);
            for (int y = added.top; y < added.bottom; ++y) {
                for (int x = added.left; x < added.right; ++x) {
                    exact[static_cast<size_t>(y - area.top) * area.Width() + (x - area.left)] = 1;
                }
            }
        }
    }
    EXPECT_GT(covered, 0) << "the test never met a covered rectangle";
}

TEST(CoverMask, WholeAreaAndItsEdges) {
    CoverMask mask;
    const Rect area{0, 0, 162, 100};  // the last column of cells is cut
    mask.Reset(area);
    EXPECT_FALSE(mask.Covers({0, 0, 1, 1}));
    mask.Add({150, 0, 162, 100});  // reaches the right edge
    EXPECT_TRUE(mask.Covers({152, 0, 162, 100}));
    EXPECT_FALSE(mask.Covers({150, 0, 162, 100}));  // its first cell is cut
    mask.Add(area);
    EXPECT_TRUE(mask.Covers(area));
    mask.Reset(area);
    EXPECT_FALSE(mask.Covers({100, 50, 101, 51}));
}

}  // namespace
