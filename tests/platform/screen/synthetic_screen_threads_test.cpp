#include "platform/screen/synthetic_screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::ScreenRect;

// The server's and recorder's tests paint on one thread while a capture
// thread grabs: every painted pixel is reported by some grab.
TEST(SyntheticScreenThreads, EveryPaintWhileGrabbingIsReported) {
    constexpr int32_t kWidth = 64, kHeight = 48, kPaints = 500;
    platform::SyntheticScreen screen(kWidth, kHeight);
    auto driver = screen.NewDriver();
    int32_t width, height;
    ASSERT_TRUE(driver->Open(&width, &height));

    std::atomic<bool> done{false};
    std::thread painter([&] {
        for (int i = 0; i < kPaints; ++i) {
            const int32_t x = (i * 37) % kWidth, y = (i * 11) % kHeight;
            screen.Fill({x, y, x + 1, y + 1}, static_cast<uint8_t>(i), 1, 2);
        }
        done = true;
    });
    std::vector<bool> covered(kWidth * kHeight, false);
    std::vector<uint8_t> out(kWidth * kHeight * 3);
    auto take = [&] {
        ScreenRect r;
        if (driver->GrabChanged(&r, out.data()) != platform::kScreenGrabChanged) return;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) covered[y * kWidth + x] = true;
    };
    while (!done) take();
    painter.join();
    take();  // what came after the last grab of the loop
    for (int i = 0; i < kPaints; ++i) {
        const int32_t x = (i * 37) % kWidth, y = (i * 11) % kHeight;
        EXPECT_TRUE(covered[y * kWidth + x]) << x << "," << y;
    }
}

}  // namespace
