// PlayEngine: the run commands, the clock, opening, and the start-up guard.
#include <gtest/gtest.h>

#include "pellorin/init_gdi_plus.h"
#include "platform/base/debug_output.h"
#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

using pellorin::InitGDIPlus;
using pellorin::PlayEngine;

// A full frame at 0 ms, then partial records at 100, 200 and 5000 ms; Duration reports 5000, the
// time of the last record, and ExpectedPicture(kLesson, n) is the picture made of shots 0 to n.
const std::vector<Shot> kLesson = {
    Full(0, 1),
    Part(100, {16, 16, 48, 48}, 2),
    Part(200, {64, 32, 128, 96}, 3),
    Part(5000, {0, 80, 160, 120}, 4),
};

using PlayEngineCommands = PlayerTest;

// Start returns true in every state and only ever starts or resumes; Pause is the toggle.
TEST_F(PlayEngineCommands, StartStartsOnceAndResumesButNeverPauses) {
    OpenShots(kLesson);
    EXPECT_TRUE(engine_->Start());
    time_.WaitParked();
    EXPECT_TRUE(engine_->playing());
    PlayTo(50);
    EXPECT_TRUE(engine_->Start());  // running: nothing changes
    EXPECT_FALSE(engine_->paused());
    EXPECT_EQ(engine_->GetPosition(), 50u);
    engine_->Pause();
    EXPECT_TRUE(engine_->paused());
    EXPECT_TRUE(engine_->Start());  // paused: resumes
    EXPECT_FALSE(engine_->paused());
    engine_->Pause();
    engine_->Pause();  // Pause on a paused run resumes it
    EXPECT_FALSE(engine_->paused());
}

// Pause needs a live run: with none it neither starts one nor sets the paused flag.
TEST_F(PlayEngineCommands, PauseWithoutRunDoesNothing) {
    OpenShots(kLesson);
    engine_->Pause();
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->paused());
}

TEST_F(PlayEngineCommands, PausedClockHoldsItsPositionAndGoesOnFromThere) {
    OpenShots(kLesson);
    StartRun();
    // Stops 10 ms before the record at 5000, so the check after resuming shows whether the paused
    // time was skipped.
    PlayTo(5000 - 10);
    engine_->StartPause();
    time_.Advance(3000);  // time passing on the user-interface thread
    for (int i = 0; i < 20; ++i) time_.Step();
    // Neither the 3000 ms advance nor 20 steps move a paused clock.
    EXPECT_EQ(engine_->GetPosition(), 4990u);
    engine_->StartPause();
    time_.Step();
    // One step after resuming reaches 5000, not 7990, so the 3000 ms spent paused are not counted.
    EXPECT_EQ(engine_->GetPosition(), 5000u);
}

TEST_F(PlayEngineCommands, ClockSurvivesTheTickWrapping) {
    time_.Advance(0xFFFFFFFFu - kStartTick - 30);  // 31 ms before the wrap
    OpenShots(kLesson);
    StartRun();
    PlayTo(100);
    // Reaching 100 ms crosses the 32-bit tick wrap at 31 ms; the record at 100 shows only if the
    // elapsed time is still right across it.
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(kLesson, 1)));
}

TEST_F(PlayEngineCommands, StopResetsClockAndRewindsEvenWithoutRun) {
    OpenShots(kLesson);
    StartRun();
    PlayTo(150);
    StopRun();
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->paused());
    EXPECT_EQ(engine_->GetPosition(), 0u);
    // Stop also clears the window, not just the clock.
    EXPECT_TRUE(WindowIsBlack(window_));
    engine_->Stop();  // a second stop is harmless
    EXPECT_EQ(engine_->GetPosition(), 0u);

    // The next run starts at 0 with the first frame.
    StartRun();
    EXPECT_EQ(engine_->GetPosition(), 0u);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(kLesson, 0)));
}

TEST_F(PlayEngineCommands, NothingPlaysWhileNoRecordingIsOpen) {
    EXPECT_FALSE(engine_->Open((dir_ / "missing.kvd").string()));
    EXPECT_FALSE(engine_->recordingOpen());
    engine_->StartPause();
    // Start still returns true with nothing open, yet no run begins, as the next checks show.
    EXPECT_TRUE(engine_->Start());
    engine_->Seek(500);
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->seekPending());
    // The seek is dropped outright, so the control is never told it finished.
    EXPECT_EQ(control_.seekOvers.load(), 0);
    EXPECT_EQ(engine_->Duration(), 0u);
    engine_->Stop();
    EXPECT_EQ(engine_->GetPosition(), 0u);
}

TEST_F(PlayEngineCommands, OpenWithUnusableTextFailsAndChangesNothing) {
    OpenShots(kLesson);
    const std::string opened = engine_->path();
    const std::string tooLong = (dir_ / std::string(255, 'a')).string();
    std::string chinese;
    for (int i = 0; i < 255; ++i) chinese += "课";
    // Empty text, 255 characters, an over-long path and 255 multibyte characters are each refused
    // before anything of the open recording changes.
    for (const std::string& text : {std::string(), std::string(255, 'x'), tooLong, chinese}) {
        // The size identifies which case failed.
        EXPECT_FALSE(engine_->Open(text)) << text.size();
    }
    EXPECT_TRUE(engine_->recordingOpen());
    EXPECT_EQ(engine_->path(), opened);
    EXPECT_EQ(engine_->Duration(), 5000u);
    StartRun();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(kLesson, 0)));
}

TEST_F(PlayEngineCommands, PathOfExactly254UnitsIsTried) {
    OpenShots(kLesson);
    std::string name = (dir_ / "").string();
    // The directory with its trailing separator is padded with 'b' to exactly 254 characters, so
    // the directory path must itself be shorter than that.
    name += std::string(254 - name.size(), 'b');
    EXPECT_FALSE(engine_->Open(name));  // tried, and missing
    // Unlike refused text, a tried path replaces the stored one and closes the old recording even
    // when the file is missing.
    EXPECT_EQ(engine_->path(), name);
    EXPECT_FALSE(engine_->recordingOpen());
}

TEST_F(PlayEngineCommands, OpeningAnotherRecordingStopsTheRunAndResizesTheCanvas) {
    OpenShots(kLesson);
    StartRun();
    PlayTo(100);
    const std::vector<Shot> small = {Shot{0, {0, 0, 64, 48}, Shot::Picture, 9}};
    const std::string path = WriteShots(small, "small.kvd");
    ASSERT_TRUE(Unparked([&] { return engine_->Open(path); }));
    EXPECT_FALSE(engine_->playing());
    EXPECT_EQ(engine_->GetPosition(), 0u);
    // The new recording has one record at 0 ms, so its duration is 0.
    EXPECT_EQ(engine_->Duration(), 0u);
    StartRun();
    // The canvas takes its area from the new recording's first frame once the next run starts.
    EXPECT_EQ(engine_->canvas().Area(), (Rect{0, 0, 64, 48}));
}

TEST_F(PlayEngineCommands, StartPauseAfterNaturalEndStartsFromZero) {
    OpenShots({Full(0, 1), Part(20, {0, 0, 32, 32}, 2)});
    StartRun();
    PlayTo(20);
    FinishRun();
    EXPECT_FALSE(engine_->playing());
    // A run that ends by itself leaves the window black, as Stop does.
    EXPECT_TRUE(WindowIsBlack(window_));
    StartRun();
    EXPECT_EQ(engine_->GetPosition(), 0u);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));
}

TEST(InitGDIPlusTest, OneStartPerProcessAndShutdownWithTheLastEngine) {
    platform::DebugCapture capture;
    ui::testing::SetHeadlessScreenSize({1024, 768});
    auto first = std::make_unique<PlayEngine>(ui::Window::None);
    EXPECT_TRUE(InitGDIPlus::Holder().started());
    {
        // Another module of the process: the marker is taken, so it starts
        // nothing and shuts nothing down.
        InitGDIPlus other(true);
        // The process-wide marker is already taken, so this holder neither starts GDI+ nor shuts
        // it down when it goes out of scope.
        EXPECT_FALSE(other.started());
    }
    auto second = std::make_unique<PlayEngine>(ui::Window::None);
    first.reset();
    EXPECT_TRUE(InitGDIPlus::Holder().started());
    // The first engine going away shuts nothing down while the second still lives.
    EXPECT_FALSE(capture.Contains("GDIPlus shutdown"));
    second.reset();
    EXPECT_FALSE(InitGDIPlus::Holder().started());
    // Exactly one start and one shutdown line: neither the second engine nor the other holder
    // logged anything.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Inited GDIPlus\n", "GDIPlus shutdown\n"}));

    // With the marker gone, the next engine starts again.
    PlayEngine again(ui::Window::None);
    EXPECT_TRUE(InitGDIPlus::Holder().started());
}

}  // namespace
}  // namespace pellorintest
