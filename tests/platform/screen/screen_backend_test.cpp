/*
 * Checks how the process picks its screen backend and how rectangles intersect. In headless mode
 * the current backend is a 1024x768 SyntheticScreen. ScopedScreenBackend installs another backend
 * for its scope and restores the previous one when it ends, while drivers made inside the scope
 * keep working afterwards.
 */
#include "platform/screen/screen_backend.h"
#include "platform/screen/synthetic_screen.h"

#include <gtest/gtest.h>

namespace {

// Tests run with KVD_UI=headless, which picks the in-memory screen.
TEST(ScreenBackend, HeadlessDefaultIsASyntheticScreen) {
    platform::ScreenBackend& backend = platform::CurrentScreenBackend();
    EXPECT_NE(dynamic_cast<platform::SyntheticScreen*>(&backend), nullptr);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(backend.Size(&width, &height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

TEST(ScreenBackend, InstalledBackendServesUntilTheGuardEnds) {
    platform::ScreenBackend& before = platform::CurrentScreenBackend();
    platform::SyntheticScreen screen(10, 20);
    std::unique_ptr<platform::ScreenDriver> driver;
    {
        platform::ScopedScreenBackend installed(screen);
        EXPECT_EQ(&platform::CurrentScreenBackend(), &screen);
        // The driver is made while the guard is active, and it still opens the 10x20 screen after
        // the guard has restored the earlier backend.
        driver = platform::CurrentScreenBackend().NewDriver();
    }
    EXPECT_EQ(&platform::CurrentScreenBackend(), &before);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(driver->Open(&width, &height));  // made before the guard ended
    EXPECT_EQ(width, 10);
}

TEST(ScreenBackend, IntersectionOfRectangles) {
    using platform::ScreenRect;
    EXPECT_EQ(platform::IntersectScreenRects({0, 0, 10, 10}, {5, 5, 20, 20}), (ScreenRect{5, 5, 10, 10}));
    // Rectangles that share only the edge x=10 intersect as empty, so the right edge is exclusive.
    // A rectangle of zero width gives empty as well.
    EXPECT_EQ(platform::IntersectScreenRects({0, 0, 10, 10}, {10, 0, 20, 10}), ScreenRect{});
    EXPECT_EQ(platform::IntersectScreenRects({0, 0, 0, 10}, {0, 0, 20, 10}), ScreenRect{});
}

}  // namespace
