// The playback thread: what the window shows at each pass, markers, pause,
// the end of a run, progress, and recordings with hostile records.
#include <gtest/gtest.h>

#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

// At `position` ms the window shows the picture made of shots[0..shown].
struct Checkpoint {
    uint32_t position;
    size_t shown;
};

struct TimingCase {
    const char* name;
    std::vector<Shot> shots;
    std::vector<Checkpoint> checkpoints;
};

class PlaybackTiming : public PlayerTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(PlaybackTiming, RecordsAppearWhenDueAndNotBefore) {
    const TimingCase& c = GetParam();
    OpenShots(c.shots);
    StartRun();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0))) << "first frame";
    for (const Checkpoint& checkpoint : c.checkpoints) {
        PlayTo(checkpoint.position);
        EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, checkpoint.shown))) << "at " << checkpoint.position;
    }
    // The pass after the last present finds the end: the window turns black.
    FinishRun();
    EXPECT_TRUE(WindowIsBlack(window_));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackTiming,
    ::testing::Values(
        TimingCase{"SparseRecords",
                   {Full(0, 1), Part(100, {16, 16, 48, 48}, 2), Part(5000, {96, 64, 160, 120}, 3)},
                   {{90, 0}, {100, 1}, {4990, 1}, {5000, 2}}},
        // 105 and 108 are read together with 300 in the pass after 100 was
        // shown, and appear with it.
        TimingCase{"RecordsReadInOnePassShowWithTheLast",
                   {Full(0, 1), Part(100, {0, 0, 32, 32}, 2), Part(105, {32, 0, 64, 32}, 3),
                    Part(108, {64, 0, 96, 32}, 4), Part(300, {96, 0, 128, 32}, 5)},
                   {{100, 1}, {110, 1}, {290, 1}, {300, 4}}},
        // A run that falls behind pastes every due record, none dropped.
        TimingCase{"CatchUpDropsNothing",
                   {Full(0, 1), Part(1, {0, 0, 40, 40}, 2), Part(2, {20, 20, 60, 60}, 3),
                    Part(3, {40, 40, 80, 80}, 4), Part(4, {60, 60, 100, 100}, 5), Part(10, {80, 0, 120, 40}, 6),
                    Part(40, {0, 60, 80, 120}, 7)},
                   {{10, 5}, {30, 5}, {40, 6}}},
        TimingCase{"MarkerClearsThePicture",
                   {Full(0, 1), Part(100, {16, 16, 48, 48}, 2), Shot{200, kArea, Shot::Marker, 0},
                    Part(300, {64, 32, 128, 96}, 3)},
                   {{100, 1}, {190, 1}, {200, 2}, {290, 2}, {300, 3}}},
        TimingCase{"RecordsWithoutPayloadChangeNothing",
                   {Full(0, 1), Shot{50, kArea, Shot::NoPayload, 0}, Part(100, {0, 0, 16, 16}, 2)},
                   {{50, 1}, {100, 2}}}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

using Playback = PlayerTest;

TEST_F(Playback, PauseFreezesPositionAndPicture) {
    OpenShots({Full(0, 1), Part(100, {16, 16, 48, 48}, 2), Part(200, {64, 32, 128, 96}, 3)});
    StartRun();
    PlayTo(150);
    engine_->Pause();
    const int updates = control_.progressCalls.load();
    for (int i = 0; i < 30; ++i) time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 150u);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
    EXPECT_EQ(control_.progressCalls.load(), updates) << "the panel is not fed while paused";

    engine_->Pause();  // resumes
    PlayTo(190);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
    PlayTo(200);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 2)));
}

TEST_F(Playback, ProgressIsWholePercentOfTheDuration) {
    control_.showProgressBar = true;
    OpenShots({Full(0, 1), Part(2000, {0, 0, 16, 16}, 2)});
    StartRun();
    PlayTo(500);
    EXPECT_EQ(control_.lastPercent.load(), 25);
    PlayTo(1990);
    EXPECT_EQ(control_.lastPercent.load(), 99);
}

TEST_F(Playback, ProgressBarKeepsTheBottomFree) {
    control_.showProgressBar = true;
    OpenShots({Full(0, 1)});
    // A window just the picture's height: with the bar reserved the
    // picture is shrunk into the 100 pixels above it.
    ui::SetWindowPos(window_, ui::Rect::FromSize(0, 0, 160, 120), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    StartRun();
    EXPECT_EQ(engine_->canvas().Fitted().height, 100);
}

TEST_F(Playback, DurationZeroShowsPositionZero) {
    OpenShots({Full(0, 1), Part(0, {0, 0, 16, 16}, 2)});
    StartRun();
    time_.Release();  // the pass at 10 pastes the second record and ends
    WaitUntil([&] { return !engine_->playing(); });
    engine_->Stop();
    EXPECT_EQ(control_.lastPercent.load(), 0);
    EXPECT_TRUE(WindowIsBlack(window_));
}

TEST_F(Playback, HostileRecordsAreSkippedAndTheRestPlays) {
    OpenShots({
        Full(0, 1),
        Shot{100, {0, 0, 16, 16}, Shot::Oversize, 1},
        Part(200, {150, 100, 200, 150}, 2),  // reaches outside the area
        Shot{300, {10, 10, 10, 40}, Shot::Garbage, 3},  // empty
        Shot{350, {40, 40, 20, 20}, Shot::Garbage, 4},  // inverted
        Shot{360, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Shot::Garbage, 5},
        Shot{400, {0, 0, 64, 64}, Shot::Garbage, 6},  // not a JPEG
        Part(500, {16, 16, 48, 48}, 7),
        Shot{600, {0, 0, 16, 16}, Shot::NoPayload, 0},
        Part(700, {64, 32, 128, 96}, 8),
    });
    StartRun();
    PlayTo(400);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));
    PlayTo(700);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 9)));
    FinishRun();
    EXPECT_TRUE(WindowIsBlack(window_));
}

TEST_F(Playback, JpegOfAnotherSizeThanItsRectangleIsSkipped) {
    Shot wrong = Part(100, {0, 0, 32, 32}, 2);
    testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
    const std::vector<uint8_t> first = EncodeShot(Full(0, 1));
    file.Add(testfiles::Record(0, static_cast<uint32_t>(first.size()), kArea), first);
    const std::vector<uint8_t> small = EncodeShot(wrong);
    file.Add(testfiles::Record(100, static_cast<uint32_t>(small.size()), {0, 0, 64, 64}), small);
    const std::string path = (dir_ / "wrong.kvd").string();
    testfiles::WriteFile(path, file.Build());
    ASSERT_TRUE(engine_->Open(path));
    shots_ = {Full(0, 1)};
    StartRun();
    PlayTo(100);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));
}

TEST_F(Playback, PayloadsThatLostTheirLastBytePlayWhole) {
    OpenShots({Shot{0, kArea, Shot::Truncated, 1}, Shot{100, {16, 16, 48, 48}, Shot::Truncated, 2},
               Part(200, {64, 32, 128, 96}, 3), Shot{300, {0, 0, 40, 40}, Shot::Truncated, 4}});
    StartRun();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));
    PlayTo(100);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
    PlayTo(300);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 3)));
    // The rebuild after a seek decodes them the same way.
    engine_->Seek(150);
    time_.Step();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
}

struct RefusedCase {
    const char* name;
    std::vector<Shot> shots;
};

class RefusedRun : public PlayerTest, public ::testing::WithParamInterface<RefusedCase> {};

// The run ends at once, before any picture, and the engine stays usable.
TEST_P(RefusedRun, EndsWithoutPicture) {
    OpenShots(GetParam().shots);
    time_.FreeRun(true);  // a run that is not refused plays out rather than parks
    engine_->StartPause();
    WaitUntil([&] { return !engine_->playing(); });
    engine_->Stop();
    EXPECT_TRUE(WindowIsBlack(window_));
    EXPECT_FALSE(engine_->buffering());
    EXPECT_FALSE(engine_->canvas().IsInitialised()) << "no picture memory taken";
    engine_->StartPause();  // accepted again, and refused again
    WaitUntil([&] { return !engine_->playing(); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRun,
    ::testing::Values(RefusedCase{"NoFrameWithPayload",
                                  {Shot{0, kArea, Shot::NoPayload, 0}, Shot{10, kArea, Shot::Marker, 0}}},
                      RefusedCase{"EmptyFirstRectangle", {Shot{0, {5, 5, 5, 50}, Shot::Garbage, 1}}},
                      RefusedCase{"AbsurdFirstRectangle", {Shot{0, {0, 0, 100000, 100000}, Shot::Garbage, 1}}},
                      // Two picture buffers of 805 MB each, and a rebuild's
                      // as much again per slot.
                      RefusedCase{"AreaPastTheMemoryBudget", {Shot{0, {0, 0, 16384, 16384}, Shot::Garbage, 1}}},
                      RefusedCase{"OversizeOnly", {Shot{0, kArea, Shot::Oversize, 1}}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(Playback, FirstFrameThatDoesNotDecodeLeavesBlackAndPlaysOn) {
    OpenShots({Shot{0, kArea, Shot::Garbage, 1}, Part(100, {16, 16, 48, 48}, 2)});
    StartRun();
    EXPECT_TRUE(WindowIsBlack(window_));
    PlayTo(100);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
}

TEST_F(Playback, RepaintDrawsThePictureWhilePlayingAndBlackOtherwise) {
    control_.showProgressBar = true;
    OpenShots({Full(0, 1), Part(100, {16, 16, 48, 48}, 2)});
    engine_->Repaint(false);
    EXPECT_TRUE(WindowIsBlack(window_));
    StartRun();
    ui::GetDC(window_).FillRect({0, 0, kWindowWidth, kWindowHeight}, ui::kWhite);
    engine_->Repaint(false);  // the whole client area, bar or not
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));

    engine_->SetShowCaption(true);
    engine_->Repaint(false);
    EXPECT_FALSE(WindowShows(window_, ExpectedPicture(shots_, 0))) << "caption drawn over the picture";
    engine_->SetShowCaption(false);

    StopRun();
    ui::GetDC(window_).FillRect({0, 0, kWindowWidth, kWindowHeight}, ui::kWhite);
    engine_->Repaint(false);
    EXPECT_TRUE(WindowIsBlack(window_));
}

}  // namespace
}  // namespace pellorintest
