// The control's window: a click on the progress bar seeks the engine and
// raises the events in order, the buffering notice becomes an event, the
// panel follows the property and the window, and a handler may destroy the
// host from inside any event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

using Events = std::vector<std::string>;

// The panel is the control's width (320): a track of 304 pixels.
int BarX(int percent) { return 8 + (304 * percent + 99) / 100; }

class BarSeek : public ControlTest {
protected:
    BarSeek() : ControlTest(true) {}
};

TEST_F(BarSeek, ClickWhilePlayingSeeksThenRaisesSeekPosOverAndPosChange) {
    OpenShots({Full(0, 1), Full(1000, 2), Full(2000, 3)});
    StartRun();
    PlayTo(300);
    ClickBar(BarX(50));
    EXPECT_EQ(controlWindow_.panel()->position(), 50);
    EXPECT_EQ(events_.Take(), (Events{"SeekPosOver", "PosChange 1000"}));
    EXPECT_TRUE(engine_->seekPending());
    time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 1010u);
}

TEST_F(BarSeek, ClickWhileStoppedRaisesNothing) {
    OpenShots({Full(0, 1), Full(2000, 2)});
    ClickBar(BarX(50));
    EXPECT_EQ(controlWindow_.panel()->position(), 50);
    EXPECT_TRUE(events_.Take().empty());
}

TEST_F(BarSeek, ClickWhileASeekIsPendingRaisesOnlyPosChange) {
    OpenShots({Full(0, 1), Full(2000, 2)});
    StartRun();
    engine_->Seek(500);
    EXPECT_EQ(events_.Take(), Events{"SeekPosOver"});
    ClickBar(BarX(25));
    EXPECT_EQ(events_.Take(), Events{"PosChange 500"});
}

TEST_F(BarSeek, ClickAtTheStartSeeksToTheFirstMillisecondButReportsZero) {
    OpenShots({Full(0, 1), Full(2000, 2)});
    StartRun();
    PlayTo(300);
    ClickBar(8);
    EXPECT_EQ(events_.Take(), (Events{"SeekPosOver", "PosChange 0"}));
    time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 11u);
}

TEST_F(BarSeek, LongRecordingAtTheEndSeeksToItsDuration) {
    // 100 x 50,000,000 does not fit in 32 bits.
    OpenShots({Full(0, 1), Full(50'000'000, 2)});
    StartRun();
    ClickBar(BarX(100));
    EXPECT_EQ(events_.Take(), (Events{"SeekPosOver", "PosChange 50000000"}));
}

TEST_F(BarSeek, PanelFollowsSizeAndSurvivesTheProperty) {
    const ui::Window panel = controlWindow_.panel()->window();
    EXPECT_EQ(ui::GetWindowRect(panel), ui::Rect::FromSize(0, kBarTop, kWindowWidth, 45));
    controlWindow_.SetShowProgressBar(false);
    controlWindow_.SetShowProgressBar(true);
    EXPECT_EQ(controlWindow_.panel()->window(), panel);
    EXPECT_TRUE(ui::IsWindowVisible(panel));
}

TEST_F(BarSeek, WindowMadeAgainGetsANewEngineAndPanelWindow) {
    const ui::Window control = controlWindow_.window();
    time_.FreeRun(true);
    ui::DestroyWindow(control);
    EXPECT_EQ(controlWindow_.engine(), nullptr);
    EXPECT_FALSE(ui::IsWindow(controlWindow_.panel()->window()));
    ASSERT_NE(controlWindow_.Create(window_, {0, 0, kWindowWidth, kWindowHeight}), ui::Window::None);
    EXPECT_NE(controlWindow_.engine(), nullptr);
    EXPECT_NE(controlWindow_.engine(), engine_);
    EXPECT_TRUE(ui::IsWindowVisible(controlWindow_.panel()->window()));
}

// Whether the control shows the picture at (80, 50): centred above the bar's
// 20 pixels, with black above it.
::testing::AssertionResult ShowsAboveTheBar(ui::Window control, const ui::Bitmap& picture) {
    const ui::Bitmap shown = ui::testing::ReadWindowPixels(control);
    for (int x = 0; x < shown.Width(); ++x) {
        if (!(shown.PixelAt(x, 49) == ui::kBlack)) return ::testing::AssertionFailure() << "row 49 not black at " << x;
    }
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (!(shown.PixelAt(80 + x, 50 + y) == picture.PixelAt(x, y))) {
                return ::testing::AssertionFailure() << "picture differs at (" << x << "," << y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BarSeek, RepaintsPutThePictureWherePresentsDo) {
    OpenShots({Full(0, 1), Full(1000, 1), Full(2000, 1)});
    StartRun();
    const ui::Bitmap picture = ExpectedPicture(shots_, 0);
    EXPECT_TRUE(ShowsAboveTheBar(controlWindow_.window(), picture)) << "present";
    ui::InvalidateRect(controlWindow_.window(), std::nullopt, true);
    PumpMessages();
    EXPECT_TRUE(ShowsAboveTheBar(controlWindow_.window(), picture)) << "repaint";
    // After a seek from the bar, the rebuilt picture too.
    ClickBar(BarX(50));
    time_.Step();
    EXPECT_TRUE(ShowsAboveTheBar(controlWindow_.window(), picture)) << "seek";
    // The full-screen window has no bar: the picture is centred on it.
    ui::testing::SetHeadlessScreenSize({400, 300});
    engine_->EnterFullScreen();
    PumpMessages();
    PlayTo(2000);
    EXPECT_TRUE(WindowShowsAt(FullScreenWindow(), picture, {120, 90}));
    ui::testing::SetHeadlessScreenSize({1024, 768});
}

using ControlWindowTest = ControlTest;

TEST_F(ControlWindowTest, BufferingNoticeSetsTheCaptionAndRaisesPlayStateChange) {
    ui::PostMessage(controlWindow_.window(), pellorin::WM_PLAYSTATECHANGE, 0, 1);
    PumpMessages();
    EXPECT_TRUE(engine_->showCaption());
    ui::PostMessage(controlWindow_.window(), pellorin::WM_PLAYSTATECHANGE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(engine_->showCaption());
    EXPECT_EQ(events_.Take(), (Events{"PlayStateChange 1", "PlayStateChange 0"}));
}

TEST_F(ControlWindowTest, ShowProgressBarSetLaterMakesThePanelOnceAlongTheBottom) {
    EXPECT_EQ(controlWindow_.panel(), nullptr);
    controlWindow_.SetShowProgressBar(true);
    ASSERT_NE(controlWindow_.panel(), nullptr);
    EXPECT_TRUE(ui::IsWindow(controlWindow_.panel()->window()));
    // Placed at once: no WM_SIZE of the control's window comes after it.
    EXPECT_EQ(ui::GetWindowRect(controlWindow_.panel()->window()), ui::Rect::FromSize(0, kBarTop, kWindowWidth, 45));
}

// A handler that destroys the host from inside each event in turn.
class HostDestroyedInEvent : public BarSeek, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostDestroyedInEvent, LeavesNothingBehind) {
    const std::string target = GetParam();
    OpenShots({Full(0, 1), Full(2000, 2)});
    StartRun();
    PlayTo(100);
    const ui::Window control = controlWindow_.window();
    // The test's own hold on the engine goes: the event's caller keeps it.
    engine_.reset();
    events_.handler = [&](const std::string& event) {
        if (event.rfind(target, 0) != 0 || window_ == ui::Window::None) return;
        time_.FreeRun(true);  // the stop joins the playback thread
        ui::DestroyWindow(window_);
        window_ = ui::Window::None;
    };
    if (target == "PlayStateChange") {
        ui::PostMessage(control, pellorin::WM_PLAYSTATECHANGE, 0, 1);
        PumpMessages();
    } else {
        ClickBar(BarX(50));
    }
    EXPECT_EQ(window_, ui::Window::None);
    EXPECT_FALSE(ui::IsWindow(control));
    EXPECT_EQ(controlWindow_.engine(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Events, HostDestroyedInEvent,
                         ::testing::Values("PlayStateChange", "SeekPosOver", "PosChange"));

}  // namespace
}  // namespace pellorintest
