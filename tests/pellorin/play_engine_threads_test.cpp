// Commands racing the playback thread, for ThreadSanitizer: start, pause,
// seek, repaint and stop from two threads while runs play and end by
// themselves, and StartPause right after a natural end, over and over.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

// Every sleep passes at once and moves the clock, so runs race through
// their recordings and end by themselves while commands come.
class PlayEngineThreads : public PlayerTest {
protected:
    PlayEngineThreads() : PlayerTest(0xFFFFF000u) {}  // wraps during the test

    void SetUp() override {
        PlayerTest::SetUp();
        time_.FreeRun(true);
    }
};

std::vector<Shot> ShortLesson(uint32_t records, uint32_t spacing) {
    std::vector<Shot> shots{Full(0, 1)};
    for (uint32_t i = 1; i < records; ++i) {
        const int32_t x = static_cast<int32_t>((i * 29) % 128);
        shots.push_back(Part(i * spacing, {x, 8, x + 32, 40}, static_cast<uint8_t>(i)));
    }
    return shots;
}

TEST_F(PlayEngineThreads, CommandsRacingThePlaybackThread) {
    OpenShots(ShortLesson(40, 50));
    auto commands = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 400; ++i) {
            switch (random() % 8) {
            case 0: engine_->StartPause(); break;
            case 1: engine_->Start(); break;
            case 2: engine_->Pause(); break;
            case 3: engine_->Seek(random() % 2500); break;
            case 4: engine_->Repaint(false); break;
            case 5: engine_->GetPosition(); break;
            case 6: if (random() % 4 == 0) engine_->Stop(); break;
            default: engine_->Start(); break;
            }
        }
    };
    std::thread other(commands, 7u);
    commands(11u);
    other.join();
    engine_->Stop();
    EXPECT_FALSE(engine_->playing());
    EXPECT_FALSE(engine_->paused());
    EXPECT_EQ(engine_->GetPosition(), 0u);
}

TEST_F(PlayEngineThreads, StartPauseRightAfterNaturalEnd) {
    OpenShots(ShortLesson(3, 10));
    for (int run = 0; run < 200; ++run) {
        // The new run stands at its first sleep until it has been seen
        // playing; let through at once, it could already have ended.
        time_.FreeRun(false);
        engine_->StartPause();
        ASSERT_TRUE(engine_->playing());
        time_.FreeRun(true);
        WaitUntil([&] { return !engine_->playing(); });
        // The thread of the run that just ended may still be finishing.
    }
    // And without waiting: each call toggles a live run or starts a new one.
    for (int i = 0; i < 500; ++i) engine_->StartPause();
    engine_->Stop();
    EXPECT_FALSE(engine_->playing());
}

TEST_F(PlayEngineThreads, OpenAndDestroyWhileRunning) {
    OpenShots(ShortLesson(40, 50));
    for (int i = 0; i < 50; ++i) {
        engine_->StartPause();
        engine_->Seek(static_cast<uint32_t>(i * 37));
        ASSERT_TRUE(engine_->Open((dir_ / "lesson.kvd").string()));
    }
    engine_->StartPause();
    engine_.reset();  // the destructor stops and joins the run
}

}  // namespace
}  // namespace pellorintest
