// The progress bar racing the playback thread, for ThreadSanitizer: the
// thread feeds the panel while the user-interface thread first sets
// ShowProgressBar (making the panel the thread then feeds), clicks the bar
// (seeking) and paints.
#include <gtest/gtest.h>

#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

class ControlThreads : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        time_.FreeRun(true);
    }
};

TEST_F(ControlThreads, PlaybackFeedsTheBarWhileItIsMadeClickedAndPainted) {
    // Long enough that the free-running clock does not reach the end.
    OpenShots({Full(0, 1), Part(50, {0, 0, 40, 40}, 2), Full(100'000'000, 3)});
    engine_->StartPause();
    ASSERT_TRUE(engine_->playing());
    controlWindow_.SetShowProgressBar(true);
    // A size change places the panel along the bottom.
    ui::SetWindowPos(controlWindow_.window(), {0, 0, kWindowWidth, kWindowHeight - 1}, 0);
    ui::SetWindowPos(controlWindow_.window(), {0, 0, kWindowWidth, kWindowHeight}, 0);
    for (int i = 0; i < 200; ++i) {
        ClickBar(8 + (i * 37) % 304);
        ui::InvalidateRect(controlWindow_.window(), std::nullopt, true);
        PumpMessages();
    }
    EXPECT_TRUE(engine_->playing());
    engine_->Stop();
}

}  // namespace
}  // namespace pellorintest
