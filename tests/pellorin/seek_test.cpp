// Seeking: the picture rebuilt from the key frame, dropped seeks, seeks
// while paused or without a run, and seeks past the end.
#include <gtest/gtest.h>

#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

// Two full frames 1000 ms apart, partial rectangles every 100 ms between
// and after them, overlapping each other: shots[i] is at i * 100 ms.
std::vector<Shot> TwoKeyFrames() {
    std::vector<Shot> shots;
    for (uint32_t i = 0; i <= 20; ++i) {
        const auto seed = static_cast<uint8_t>(i + 1);
        if (i % 10 == 0) {
            shots.push_back(Full(i * 100, seed));
            continue;
        }
        const int32_t x = static_cast<int32_t>((i * 23) % 112);
        const int32_t y = static_cast<int32_t>((i * 17) % 72);
        shots.push_back(Part(i * 100, {x, y, x + 48, y + 48}, seed));
    }
    return shots;
}

struct SeekCase {
    const char* name;
    uint32_t playTo;  // position when the seek is made
    uint32_t target;  // the seek
    size_t shown;     // the picture is shots[0..shown]
};

class SeekTo : public PlayerTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTo, ShowsThePictureRebuiltFromTheKeyFrame) {
    const SeekCase& c = GetParam();
    OpenShots(TwoKeyFrames());
    StartRun();
    PlayTo(c.playTo);
    engine_->Seek(c.target);
    EXPECT_EQ(control_.seekOvers.load(), 1);
    EXPECT_TRUE(engine_->seekPending());

    time_.Step();  // the pass that rebuilds
    EXPECT_FALSE(engine_->seekPending());
    EXPECT_EQ(engine_->GetPosition(), c.target + 10);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, c.shown)));

    // Playing goes on from the cursor.
    const uint32_t next = static_cast<uint32_t>(c.shown + 1) * 100;
    PlayTo(next - 10);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, c.shown)));
    PlayTo(next);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, c.shown + 1)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SeekTo,
                         ::testing::Values(SeekCase{"ForwardPastTheSecondKeyFrame", 300, 1550, 15},
                                           SeekCase{"WorstPointBeforeTheSecondKeyFrame", 300, 950, 9},
                                           SeekCase{"Backward", 1200, 550, 5},
                                           // On a record's own time no pair brackets
                                           // the time; the picture is still the one
                                           // at that time.
                                           SeekCase{"BackwardOntoARecordsTime", 1200, 500, 5},
                                           SeekCase{"ForwardOntoARecordsTime", 300, 1000, 10},
                                           SeekCase{"OntoTheSecondKeyFrame", 300, 1050, 10},
                                           SeekCase{"ToTheFirstRecord", 700, 50, 0},
                                           SeekCase{"ToZero", 700, 0, 0}),
                         [](const ::testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

using Seeking = PlayerTest;

TEST_F(Seeking, SecondSeekWhileTheFirstIsPendingIsDropped) {
    OpenShots(TwoKeyFrames());
    StartRun();
    PlayTo(300);
    engine_->Seek(1550);
    engine_->Seek(550);
    EXPECT_EQ(control_.seekOvers.load(), 1);
    time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 1560u);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 15)));

    // Once handled, the next seek is taken.
    engine_->Seek(550);
    EXPECT_EQ(control_.seekOvers.load(), 2);
    time_.Step();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 5)));
}

TEST_F(Seeking, SeekWhilePausedLeavesTheRunPlaying) {
    OpenShots(TwoKeyFrames());
    StartRun();
    PlayTo(300);
    engine_->Pause();
    engine_->Seek(1550);
    EXPECT_EQ(engine_->GetPosition(), 1550u);
    time_.Step();
    EXPECT_FALSE(engine_->paused());
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 15)));
    EXPECT_EQ(engine_->GetPosition(), 1550u);
    time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 1560u);
}

TEST_F(Seeking, SeekWithoutRunIsRaisedAndTheNextRunStartsFromZero) {
    OpenShots(TwoKeyFrames());
    engine_->Seek(1550);
    EXPECT_EQ(control_.seekOvers.load(), 1);
    engine_->Seek(550);  // still pending: dropped
    EXPECT_EQ(control_.seekOvers.load(), 1);
    StartRun();
    time_.Step();  // the first pass handles the old seek
    EXPECT_FALSE(engine_->seekPending());
    EXPECT_EQ(engine_->GetPosition(), 10u);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 0)));
    PlayTo(100);
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 1)));
}

TEST_F(Seeking, SeekPastTheEndPlaysOutTheRestAndEnds) {
    OpenShots(TwoKeyFrames());
    StartRun();
    PlayTo(300);
    engine_->Seek(2500);
    time_.Step();
    EXPECT_EQ(engine_->GetPosition(), 2510u);
    FinishRun();
    EXPECT_TRUE(WindowIsBlack(window_));
}

TEST_F(Seeking, RebuildSkipsHostileRecords) {
    OpenShots({Full(0, 1), Part(100, {0, 0, 40, 40}, 2), Shot{200, {0, 0, 64, 64}, Shot::Garbage, 3},
               Shot{300, {0, 0, 16, 16}, Shot::Oversize, 4}, Part(400, {150, 100, 200, 150}, 5),
               Part(500, {40, 40, 100, 100}, 6), Part(600, {0, 0, 16, 16}, 7)});
    StartRun();
    PlayTo(100);
    engine_->Seek(550);
    time_.Step();
    EXPECT_TRUE(WindowShows(window_, ExpectedPicture(shots_, 5)));
}

}  // namespace
}  // namespace pellorintest
