// Full screen: entering and leaving by double click, Esc and close, what the
// full-screen window shows, the window going before the engine, a window
// that cannot be made, and the class names of engines made together.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/debug_output.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/ui/screen.h"
#include "platform/ui/testing.h"
#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

// The headless screen size these tests switch to; with the 160 x 120 picture, kCentred works out
// to ((400 - 160) / 2, (300 - 120) / 2) = (120, 90).
constexpr ui::Size kScreen{400, 300};
// Where a 160 x 120 picture lies, centred on kScreen.
const ui::Point kCentred{(kScreen.width - kArea.Width()) / 2, (kScreen.height - kArea.Height()) / 2};

// Full-screen tests share a paused first picture, injected input that is pumped at once, and
// checks of which window shows the picture.
class FullScreen : public ControlTest {
protected:
    void TearDown() override {
        // The screen size goes back to 1024 x 768 after the base teardown, so every later test
        // starts from the default whatever size this one set.
        ControlTest::TearDown();
        ui::testing::SetHeadlessScreenSize({1024, 768});
    }

    // A paused run showing shots[0]; the screen then changes size, after
    // the full-screen window was made.
    void PausedOnFirstPicture() {
        OpenShots({Full(0, 1), Full(5000, 2)});
        StartRun();
        // Paused, the run keeps shots[0] on show, which every check below compares against.
        engine_->Pause();
        ui::testing::SetHeadlessScreenSize(kScreen);
    }

    void DoubleClick(ui::Window topLevel, ui::Point point) {
        // Two clicks at the same point, then one pump, so both are handled together as a double
        // click.
        ui::testing::InjectClick(topLevel, point);
        ui::testing::InjectClick(topLevel, point);
        PumpMessages();
    }

    void PressKey(ui::Window topLevel, uint32_t key) {
        // Key down, then key up, then a pump so both are handled before the test checks.
        ui::testing::InjectKey(topLevel, key, true);
        ui::testing::InjectKey(topLevel, key, false);
        PumpMessages();
    }

    ::testing::AssertionResult ShowsFullScreen() {
        // Fails with the first of three faults: the window is hidden, it does not cover the whole
        // kScreen, or shots[0] is not at kCentred.
        const ui::Window window = FullScreenWindow();
        if (!ui::IsWindowVisible(window)) return ::testing::AssertionFailure() << "full-screen window hidden";
        if (!(ui::GetWindowRect(window) == ui::Rect{0, 0, kScreen.width, kScreen.height})) {
            return ::testing::AssertionFailure() << "full-screen window not over the whole screen";
        }
        return WindowShowsAt(window, ExpectedPicture(shots_, 0), kCentred);
    }

    ::testing::AssertionResult ShowsWindowed() {
        // Windowed means the full-screen window is hidden and the host window itself shows
        // shots[0].
        if (ui::IsWindowVisible(FullScreenWindow())) return ::testing::AssertionFailure() << "still full screen";
        return WindowShows(window_, ExpectedPicture(shots_, 0));
    }
};

TEST_F(FullScreen, DoubleClickEntersAndShowsThePictureCentredOnBlack) {
    PausedOnFirstPicture();
    DoubleClick(window_, {10, 10});
    EXPECT_TRUE(engine_->fullScreen());
    EXPECT_TRUE(ShowsFullScreen());
    // Focus moves to the full-screen window, so its keys, such as Esc, reach it.
    EXPECT_EQ(ui::GetFocus(), FullScreenWindow());

    DoubleClick(FullScreenWindow(), {10, 10});
    EXPECT_FALSE(engine_->fullScreen());
    EXPECT_TRUE(ShowsWindowed());
}

TEST_F(FullScreen, TwoEntriesAndOneEscReturnThePicture) {
    PausedOnFirstPicture();
    // Entries do not nest: after two, a single Esc is enough to leave.
    engine_->EnterFullScreen();
    engine_->EnterFullScreen();
    PumpMessages();
    EXPECT_TRUE(ShowsFullScreen());
    // Other keys and a single click change nothing.
    PressKey(FullScreenWindow(), 'A');
    ui::testing::InjectClick(FullScreenWindow(), {200, 200});
    PumpMessages();
    EXPECT_TRUE(ShowsFullScreen());

    PressKey(FullScreenWindow(), ui::VK_ESCAPE);
    EXPECT_TRUE(ShowsWindowed());
    // Leaving again does nothing.
    engine_->LeaveFullScreen();
    EXPECT_TRUE(ShowsWindowed());
}

TEST_F(FullScreen, RepaintShowsThePictureWhilePausedAndBlackWhenStopped) {
    PausedOnFirstPicture();
    engine_->EnterFullScreen();
    PumpMessages();
    // Erasing first (black), then the picture: the erasing does not cover
    // it.
    ui::InvalidateRect(FullScreenWindow(), std::nullopt, true);
    PumpMessages();
    EXPECT_TRUE(ShowsFullScreen());

    StopRun();
    ui::InvalidateRect(FullScreenWindow(), std::nullopt, true);
    PumpMessages();
    // Once stopped there is no picture, so an empty 0 x 0 bitmap is expected in place of shots[0].
    EXPECT_TRUE(WindowShowsAt(FullScreenWindow(), ui::Bitmap(0, 0), {0, 0}));
}

TEST_F(FullScreen, CloseLeavesAndTheWindowServesTheNextEntry) {
    PausedOnFirstPicture();
    engine_->EnterFullScreen();
    PumpMessages();
    // Sent, not posted, so the close is handled before the pump; the window stays and is reused by
    // the next entry.
    ui::SendMessage(FullScreenWindow(), ui::WM_CLOSE);
    PumpMessages();
    EXPECT_TRUE(ShowsWindowed());
    engine_->EnterFullScreen();
    PumpMessages();
    EXPECT_TRUE(ShowsFullScreen());
}

TEST_F(FullScreen, DestroyingTheHostInFullScreenLeavesNothingBehind) {
    PausedOnFirstPicture();
    engine_->EnterFullScreen();
    PumpMessages();
    const ui::Window fullScreen = FullScreenWindow();
    const std::string className = engine_->fullScreenClassName();
    // The test's own hold on the engine goes, so the engine's life ends with the control's window.
    engine_.reset();
    // The clock runs free so the stop that destruction causes is not held back by the frozen
    // clock.
    time_.FreeRun(true);
    ASSERT_TRUE(ui::DestroyWindow(window_));
    window_ = ui::Window::None;
    EXPECT_FALSE(ui::IsWindow(fullScreen));
    EXPECT_EQ(controlWindow_.engine(), nullptr);
    // The class went with the engine.
    EXPECT_EQ(ui::UnregisterWindowClass(className), ui::ERROR_CLASS_DOES_NOT_EXIST);
    // The thread's loop runs on: a posted message still arrives.
    ui::PostThreadMessage(ui::GetCurrentThreadId(), ui::WM_USER + 1);
    ui::Message message;
    // Exactly the one posted message is there, and then the queue is empty.
    ASSERT_TRUE(ui::PeekMessage(message));
    EXPECT_EQ(message.message, ui::WM_USER + 1);
    EXPECT_FALSE(ui::PeekMessage(message));
}

TEST_F(FullScreen, WindowDestroyedFirstRefusesTheNextEntry) {
    PausedOnFirstPicture();
    engine_->EnterFullScreen();
    PumpMessages();
    // The window is destroyed from outside the engine; the engine then reports no window and stays
    // windowed.
    ui::DestroyWindow(FullScreenWindow());
    PumpMessages();
    EXPECT_EQ(FullScreenWindow(), ui::Window::None);
    EXPECT_FALSE(engine_->fullScreen());
    EXPECT_TRUE(ShowsWindowed());
    engine_->EnterFullScreen();
    EXPECT_FALSE(engine_->fullScreen());
}

// Engines alone, under the frozen clock of the fixture.
using FullScreenClass = PlayerTest;

TEST_F(FullScreenClass, EnginesMadeInOneMillisecondGetClassesOfTheirOwn) {
    auto second = std::make_unique<pellorin::PlayEngine>(window_);
    // Each class name is the creation tick in hex: 1000 is 0x3e8, and the second engine made in
    // the same millisecond takes the next tick, 0x3e9.
    EXPECT_EQ(engine_->fullScreenClassName(), "3e8");  // kStartTick 1000
    EXPECT_EQ(second->fullScreenClassName(), "3e9");
    EXPECT_NE(second->fullScreenWindow(), ui::Window::None);
    second.reset();
    // Each engine removed its own class only.
    EXPECT_EQ(ui::UnregisterWindowClass("3e9"), ui::ERROR_CLASS_DOES_NOT_EXIST);
    // "3e8" is still registered, because the first engine's full-screen window still uses it.
    EXPECT_EQ(ui::UnregisterWindowClass("3e8"), ui::ERROR_CLASS_HAS_WINDOWS);
}

TEST_F(FullScreenClass, EveryNameTakenIsReportedAsAFloatingPointCode) {
    std::vector<std::string> taken;
    // Registers the names kStartTick + 1 onwards, so that together with the first engine's name
    // every name the new engine could try is already taken.
    for (int i = 1; i < pellorin::PlayEngine::kFullScreenClassNames; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%x", kStartTick + i);
        taken.emplace_back(name);
        ui::RegisterWindowClass(ui::WindowClass{.name = taken.back(), .proc = ui::DefWindowProc});
    }
    platform::DebugCapture debug;
    auto second = std::make_unique<pellorin::PlayEngine>(window_);
    EXPECT_TRUE(debug.Contains("1410.000000"));
    second.reset();
    // The classes registered above are removed so later tests do not inherit them.
    for (const std::string& name : taken) ui::UnregisterWindowClass(name);
}

TEST_F(FullScreenClass, AWindowThatCannotBeMadeGivesTheBoxAndEntryIsRefused) {
    platform::MessageBoxInterceptor boxes;
    // An owner that is gone: the window cannot be made.
    const ui::Window gone = window_;
    // The old engine goes first; the new one is then given the destroyed window as its owner.
    engine_.reset();
    ui::DestroyWindow(window_);
    window_ = ui::Window::None;
    auto engine = std::make_unique<pellorin::PlayEngine>(gone);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, pellorin::PlayEngine::kCreateWindowFailed);
    EXPECT_EQ(boxes.Calls()[0].caption, "");
    // The box has no owner window, because the owner it was given is gone.
    EXPECT_EQ(boxes.Calls()[0].owner, 0u);
    EXPECT_EQ(engine->fullScreenWindow(), ui::Window::None);
    engine->EnterFullScreen();
    EXPECT_FALSE(engine->fullScreen());
}

}  // namespace
}  // namespace pellorintest
