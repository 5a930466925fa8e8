/*
 * Tests the X11 screen driver against a private X server per test, with XPainter acting as a
 * separate client that fills rectangles, puts raw pixels or maps windows. Tests open drivers
 * through OpenDriver, which checks the reported size against the server's 320 x 240. They then
 * call GrabChanged or GrabFull into the fixture's rect_ and out_ and inspect the rectangle and the
 * blue-green-red bytes. The read-path test runs once over shared memory and once over plain reads.
 * Other tests cover a full grab clearing the change, another client's window, a killed server, the
 * fallback without DAMAGE and the backend's size.
 */
#include "platform/screen/x11_screen_driver.h"

#include "platform/base/debug_output.h"
#include "platform/screen/x11_screen_backend.h"
#include "tests/support/private_x_server.h"
#include "tests/platform/screen/x_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using platform::ScreenRect;
using platform::X11ScreenDriver;

// Must match the size given to server_ below, because OpenDriver expects exactly these dimensions
// back from Open.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Layout of one output pixel: the driver writes 3 bytes per pixel with blue first, which is how
// AllPixels reads out_.
struct Bgr {
    uint8_t blue, green, red;
};

// Each test has its own X server and draws on it as another client would.
class X11ScreenDriverTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT is used because a helper that returns a value cannot use ASSERT,
    // so the driver is returned even when Open or the size check fails.
    std::unique_ptr<X11ScreenDriver> OpenDriver(X11ScreenDriver::Options options = {}) {
        auto driver = std::make_unique<X11ScreenDriver>(server_.DisplayName(), options);
        int32_t width = 0, height = 0;
        EXPECT_TRUE(driver->Open(&width, &height));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return driver;
    }

    // XPainter::Fill ends with XSync, so the rectangle is on the server before the next grab is
    // taken.
    void Fill(const ScreenRect& r, Bgr color) {
        painter_.Fill({r.left, r.top, r.right, r.bottom}, color.blue, color.green, color.red);
    }

    // Every pixel of `inner` (inside `box`) in a grab of `box` is `color`.
    bool AllPixels(const ScreenRect& box, const ScreenRect& inner, Bgr color) const {
        for (int32_t y = inner.top; y < inner.bottom; ++y) {
            for (int32_t x = inner.left; x < inner.right; ++x) {
                // out_ holds a grab of `box` packed row by row, box.Width() pixels per row and 3
                // bytes each; e.g. box {50,40,80,60} and pixel (51,41) give ((1 * 30) + 1) * 3 =
                // 93.
                const uint8_t* p = &out_[((y - box.top) * box.Width() + (x - box.left)) * 3];
                if (p[0] != color.blue || p[1] != color.green || p[2] != color.red) return false;
            }
        }
        return true;
    }

    // Equal edges count as contained, so an exact report also passes.
    static bool Contains(const ScreenRect& outer, const ScreenRect& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    }

    // Declared before painter_ so the server exists when the painter connects; members are
    // destroyed in reverse order, so the painter disconnects before the server goes.
    testsupport::PrivateXServer server_{kWidth, kHeight};
    testsupport::XPainter painter_{server_.DisplayName()};
    ScreenRect rect_;
    // Sized for a full-screen grab, so any reported rectangle fits.
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kWidth * kHeight * 3);
};

// The same expectations over shared memory and over plain GetImage.
class X11ReadPathTest : public X11ScreenDriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11ReadPathTest, DrawnRectangleIsReportedExactlyWithItsBytes) {
    auto driver = OpenDriver({.useSharedMemory = GetParam()});
    EXPECT_EQ(driver->UsesSharedMemory(), GetParam());
    // Nothing has been drawn since Open, and the first grab is expected to report no change rather
    // than a first frame.
    EXPECT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabUnchanged);

    const ScreenRect drawn{50, 40, 80, 60};
    const Bgr color{0x56, 0x34, 0x12};
    Fill(drawn, color);
    ASSERT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabChanged);
    // The reported area must equal the drawn rectangle, not merely cover it.
    EXPECT_EQ(rect_, drawn);
    EXPECT_TRUE(AllPixels(rect_, drawn, color));
    // The change was consumed by the previous grab, so nothing is left to report.
    EXPECT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabUnchanged);
}

// The name generator makes the two instances end in /SharedMemory and /Plain.
INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, X11ReadPathTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Plain"; });

TEST_F(X11ScreenDriverTest, SharedMemoryAndPlainReadsGiveIdenticalBytes) {
    // Noise, so that every byte position of the packing is exercised.
    const int w = 101, h = 37;
    std::vector<uint32_t> noise(w * h);
    std::mt19937 random(7);
    // Put takes 0x00RRGGBB values, so the mask clears the top byte of each random word; the fixed
    // seed keeps the noise the same on every run.
    for (auto& p : noise) p = random() & 0xFFFFFFu;
    painter_.Put(13, 17, w, h, noise);

    // Both drivers open after the noise is drawn, so only a full grab sees it.
    auto shared = OpenDriver({.useSharedMemory = true});
    auto plain = OpenDriver({.useSharedMemory = false});
    ASSERT_EQ(shared->GrabFull(&rect_, out_.data()), platform::kScreenGrabChanged);
    std::vector<uint8_t> plainOut(out_.size());
    ScreenRect plainRect;
    ASSERT_EQ(plain->GrabFull(&plainRect, plainOut.data()), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(plainRect, rect_);
    EXPECT_EQ(plainOut, out_);
    const uint32_t first = noise[0];
    // Offset of pixel (13, 17) in a full-screen grab: (17 * 320 + 13) * 3 = 16359, where noise[0]
    // was put, and its bytes must come out blue, green, red.
    const uint8_t* p = &out_[(17 * kWidth + 13) * 3];
    EXPECT_EQ(p[0], first & 0xFF);
    EXPECT_EQ(p[1], (first >> 8) & 0xFF);
    EXPECT_EQ(p[2], (first >> 16) & 0xFF);
}

TEST_F(X11ScreenDriverTest, EachGrabReportsOnlyWhatChangedSinceTheLast) {
    auto driver = OpenDriver();
    Fill({10, 10, 20, 20}, {1, 2, 3});
    // This grab takes the first fill, so the next one must report only the second rectangle and
    // not a union of both.
    ASSERT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabChanged);
    const ScreenRect second{200, 150, 230, 170};
    Fill(second, {4, 5, 6});
    ASSERT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, second);
}

TEST_F(X11ScreenDriverTest, FullGrabClearsTheChange) {
    auto driver = OpenDriver();
    Fill({10, 10, 20, 20}, {1, 2, 3});
    // A full grab always reports the whole screen and also clears the pending change, as the final
    // Unchanged shows.
    ASSERT_EQ(driver->GrabFull(&rect_, out_.data()), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));
    EXPECT_TRUE(AllPixels(rect_, {10, 10, 20, 20}, {1, 2, 3}));
    EXPECT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabUnchanged);
}

TEST_F(X11ScreenDriverTest, WindowOfAnotherClientIsReported) {
    auto driver = OpenDriver();
    const ScreenRect window{100, 80, 140, 110};
    const Bgr color{0x20, 0x40, 0x60};
    // ShowWindow returns only after the window is exposed, so its background is painted before the
    // grab.
    painter_.ShowWindow({window.left, window.top, window.right, window.bottom}, color.blue, color.green, color.red);

    ASSERT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabChanged);
    // Only containment is checked: the reported area may be larger than the window.
    EXPECT_TRUE(Contains(rect_, window));
    EXPECT_TRUE(AllPixels(rect_, window, color));
}

TEST_F(X11ScreenDriverTest, LostServerIsAnErrorAndTheProcessGoesOn) {
    auto driver = OpenDriver();
    Fill({1, 1, 5, 5}, {9, 9, 9});
    // The painter gives up its connection before the server dies, so only the driver meets the
    // lost server.
    painter_.Disconnect();
    server_.Kill();
    EXPECT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabError);
    EXPECT_EQ(driver->GrabFull(&rect_, out_.data()), platform::kScreenGrabError);
    // Reopening is not tried: another test's server may already have the
    // display number.
}

TEST_F(X11ScreenDriverTest, WithoutDamageEveryChangedGrabReadsTheWholeScreen) {
    // DebugCapture collects debug output while in scope; the test expects the message about the
    // missing DAMAGE use to mention it.
    platform::DebugCapture log;
    auto driver = OpenDriver({.useDamage = false});
    EXPECT_FALSE(driver->UsesDamage());
    EXPECT_TRUE(log.Contains("DAMAGE"));
    // Nothing was drawn, yet without DAMAGE a changed grab is reported and it covers the whole
    // screen.
    ASSERT_EQ(driver->GrabChanged(&rect_, out_.data()), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));
}

TEST_F(X11ScreenDriverTest, BackendSizeIsTheDriversSize) {
    platform::X11ScreenBackend backend(server_.DisplayName());
    int32_t width = 0, height = 0;
    ASSERT_TRUE(backend.Size(&width, &height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // The X11 backend gives a size but no capture library.
    EXPECT_EQ(backend.NewCaptureLibrary(), nullptr);
}

}  // namespace
