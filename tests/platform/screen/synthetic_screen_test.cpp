/*
 * Exercises SyntheticScreen, the in-memory screen, through the drivers and the capture library it
 * hands out. The fixture opens one driver over a 64x48 screen and grabs into a buffer that holds
 * the whole screen at 3 bytes per pixel. Out trims that buffer to a rectangle's packed size so it
 * can be compared with screen_.Pixels. The tests change the screen with Fill, Paint, MarkChanged
 * and Resize. They check that each driver reports a changed bounding box once, that full grabs
 * clear the change, and that injected open failures and queued results come out in order.
 */
#include "platform/screen/synthetic_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ScreenRect;
using platform::SyntheticScreen;

class SyntheticScreenTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 48;

    void SetUp() override {
        driver_ = screen_.NewDriver();
        ASSERT_TRUE(driver_->Open(&width_, &height_));
    }

    // Both grabs write into rect_ and out_, so each call overwrites the previous one.
    int32_t Changed() { return driver_->GrabChanged(&rect_, out_.data()); }
    int32_t Full() { return driver_->GrabFull(&rect_, out_.data()); }
    std::vector<uint8_t> Out(const ScreenRect& r) const {
        // For example, rectangle {2,3,12,21} is 10 by 18 pixels, which gives 540 bytes.
        return {out_.begin(), out_.begin() + static_cast<ptrdiff_t>(r.Width()) * r.Height() * 3};
    }

    SyntheticScreen screen_{kWidth, kHeight};
    std::unique_ptr<platform::ScreenDriver> driver_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    ScreenRect rect_;
    std::vector<uint8_t> out_ = std::vector<uint8_t>(kWidth * kHeight * 3);
};

TEST_F(SyntheticScreenTest, OpenReportsTheSizeAndNothingChanged) {
    EXPECT_EQ(width_, kWidth);
    EXPECT_EQ(height_, kHeight);
    EXPECT_EQ(Changed(), platform::kScreenGrabUnchanged);
}

TEST_F(SyntheticScreenTest, ChangedGrabReportsTheBoundingBoxOnceWithItsPixels) {
    screen_.Fill({2, 3, 6, 5}, 1, 2, 3);
    screen_.Fill({10, 20, 12, 21}, 4, 5, 6);
    ASSERT_EQ(Changed(), platform::kScreenGrabChanged);
    // The two fills merge into one bounding box, {2,3,12,21}, which includes the untouched pixels
    // between them.
    EXPECT_EQ(rect_, (ScreenRect{2, 3, 12, 21}));
    EXPECT_EQ(Out(rect_), screen_.Pixels(rect_));
    // The first grab used up the change, so the second reports nothing.
    EXPECT_EQ(Changed(), platform::kScreenGrabUnchanged);
}

TEST_F(SyntheticScreenTest, FullGrabReadsEverythingAndClearsTheChange) {
    screen_.Fill({0, 0, 1, 1}, 9, 9, 9);
    ASSERT_EQ(Full(), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));
    EXPECT_EQ(Out(rect_), screen_.Pixels(rect_));
    EXPECT_EQ(Changed(), platform::kScreenGrabUnchanged);
}

TEST_F(SyntheticScreenTest, PaintIsClippedToTheScreen) {
    std::vector<uint8_t> bgr(4 * 2 * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i + 1);
    // A 4x2 picture at x 62 to 66 is clipped to x 62 to 64. Pixel (63,1) is row 1, column 1 of the
    // source, at byte (1*4+1)*3 = 15, so bgr[i] = i+1 gives 16, 17 and 18.
    screen_.Paint({kWidth - 2, 0, kWidth + 2, 2}, bgr.data());
    ASSERT_EQ(Changed(), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{kWidth - 2, 0, kWidth, 2}));
    EXPECT_EQ(screen_.Pixel(kWidth - 1, 1), (std::array<uint8_t, 3>{16, 17, 18}));
}

TEST_F(SyntheticScreenTest, EachDriverKeepsItsOwnChange) {
    auto other = screen_.NewDriver();
    int32_t w, h;
    ASSERT_TRUE(other->Open(&w, &h));
    screen_.MarkChanged({5, 5, 6, 6});
    ASSERT_EQ(Changed(), platform::kScreenGrabChanged);
    ScreenRect otherRect;
    // The first driver's grab did not use up the other driver's change; each driver tracks its
    // own.
    EXPECT_EQ(other->GrabChanged(&otherRect, out_.data()), platform::kScreenGrabChanged);
    EXPECT_EQ(otherRect, (ScreenRect{5, 5, 6, 6}));
}

TEST_F(SyntheticScreenTest, ClosedDriverFails) {
    driver_->Close();
    // After Close, both kinds of grab report an error.
    EXPECT_EQ(Changed(), platform::kScreenGrabError);
    EXPECT_EQ(Full(), platform::kScreenGrabError);
}

TEST_F(SyntheticScreenTest, SwitchesFailOpensAndQueueResults) {
    // Only the next open fails; the one after it succeeds.
    screen_.FailOpens(1);
    auto other = screen_.NewDriver();
    int32_t w, h;
    EXPECT_FALSE(other->Open(&w, &h));
    EXPECT_TRUE(other->Open(&w, &h));
    screen_.QueueGrabResult(platform::kScreenGrabError);
    screen_.QueueGrabResult(platform::kScreenGrabUnchanged);
    // Queued results replace the next grabs in order, and the third grab gives the real result.
    // FullGrabs counts all three grabs, the queued ones included.
    EXPECT_EQ(Full(), platform::kScreenGrabError);
    EXPECT_EQ(Full(), platform::kScreenGrabUnchanged);
    EXPECT_EQ(Full(), platform::kScreenGrabChanged);
    EXPECT_EQ(screen_.FullGrabs(), 3);
    screen_.QueueGrabResult(platform::kScreenGrabError, SyntheticScreen::GrabKind::Full);
    // A result queued for full grabs is passed over by changed grabs and waits for the next full
    // grab.
    EXPECT_EQ(Changed(), platform::kScreenGrabUnchanged);  // not a full grab: passed over
    EXPECT_EQ(Full(), platform::kScreenGrabError);
    // Queuing kScreenGrabChanged throws std::invalid_argument.
    EXPECT_THROW(screen_.QueueGrabResult(platform::kScreenGrabChanged), std::invalid_argument);
}

// A resolution change never makes a driver report outside the size it
// fixed at open, nor read outside the present screen.
TEST_F(SyntheticScreenTest, GrabsStayInsideTheSizeFixedAtOpenAndTheScreen) {
    screen_.Resize(kWidth * 2, kHeight * 2);
    ASSERT_EQ(Changed(), platform::kScreenGrabChanged);
    // After the screen grows, the driver still reports only the 64x48 area it fixed at open. A
    // fill starting at x 65 lies outside that area and reports no change.
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));
    screen_.Fill({kWidth + 1, 0, kWidth + 5, 5}, 1, 1, 1);
    EXPECT_EQ(Changed(), platform::kScreenGrabUnchanged);
    ASSERT_EQ(Full(), platform::kScreenGrabChanged);
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth, kHeight}));

    screen_.Resize(kWidth / 2, kHeight / 2);
    ASSERT_EQ(Full(), platform::kScreenGrabChanged);
    // After the screen shrinks, a full grab is clipped to the present 32x24 screen.
    EXPECT_EQ(rect_, (ScreenRect{0, 0, kWidth / 2, kHeight / 2}));
}

TEST_F(SyntheticScreenTest, CaptureLibrarySpeaksItsOwnResults) {
    auto library = screen_.NewCaptureLibrary();
    EXPECT_EQ(library->Width(), kWidth);
    // The library uses its own result codes: 0 means a change was grabbed and rect_ filled, and
    // non-zero means no change or an error.
    EXPECT_NE(library->GrabChanged(&rect_, out_.data()), 0);
    screen_.Fill({1, 1, 2, 2}, 7, 7, 7);
    EXPECT_EQ(library->GrabChanged(&rect_, out_.data()), 0);
    EXPECT_EQ(rect_, (ScreenRect{1, 1, 2, 2}));
    screen_.QueueGrabResult(platform::kScreenGrabError);
    EXPECT_NE(library->GrabFull(&rect_, out_.data()), 0);
}

}  // namespace
