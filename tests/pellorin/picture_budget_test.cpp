// The players' picture budget: shares of one budget, the canvas's pictures
// of an open recording and the full-screen pictures counted in it, and a
// hidden full-screen window that holds no picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pellorin/picture_budget.h"
#include "platform/base/debug_output.h"
#include "tests/pellorin/player_fixture.h"

namespace pellorintest {
namespace {

using pellorin::PictureBudget;

TEST(PictureBudgetShares, HoldWhatFitsTogetherAndGiveItBack) {
    PictureBudget budget(100);
    {
        PictureBudget::Share first(budget);
        PictureBudget::Share second(budget);
        EXPECT_TRUE(first.Resize(60));
        EXPECT_FALSE(second.Resize(41));
        EXPECT_EQ(second.bytes(), 0u);
        EXPECT_TRUE(second.Resize(40));
        EXPECT_EQ(budget.taken(), 100u);
        EXPECT_FALSE(first.Resize(61)) << "a share that cannot grow keeps what it held";
        EXPECT_EQ(first.bytes(), 60u);
        EXPECT_TRUE(first.Resize(10));
        EXPECT_EQ(budget.taken(), 50u);
        EXPECT_TRUE(second.Resize(90));
    }
    EXPECT_EQ(budget.taken(), 0u);
}

// A recording whose first frame is `side` x `side`; its payload is never
// decoded here.
std::string WriteSquare(const std::filesystem::path& dir, const std::string& name, int32_t side) {
    testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
    file.Add(testfiles::Record(0, 500, {0, 0, side, side}), testfiles::Payload(500, 1));
    const std::string path = (dir / name).string();
    testfiles::WriteFile(path, file.Build());
    return path;
}

// Two pictures of 5600 x 5600 (188 MB): two such players fit the budget, a
// third does not.
constexpr int32_t kLargeSide = 5600;
constexpr size_t kLargePictures = size_t{2} * 5600 * 3 * 5600;
static_assert(2 * kLargePictures <= PictureBudget::kPlayersBytes && 3 * kLargePictures > PictureBudget::kPlayersBytes);

class Pictures : public PlayerTest {
protected:
    void TearDown() override {
        others_.clear();
        PlayerTest::TearDown();
        ui::testing::SetHeadlessScreenSize({1024, 768});
        EXPECT_EQ(PictureBudget::Players().taken(), 0u) << "every engine gave its pictures back";
    }

    pellorin::PlayEngine& Another() { return *others_.emplace_back(std::make_unique<pellorin::PlayEngine>(window_)); }

    std::vector<std::unique_ptr<pellorin::PlayEngine>> others_;
};

TEST_F(Pictures, HiddenFullScreenWindowsHoldNoPicture) {
    // A page's worth of tiny players.
    for (int i = 0; i < 31; ++i) Another();
    EXPECT_TRUE(ui::GetClientRect(engine_->fullScreenWindow()).IsEmpty());
    for (const auto& other : others_) EXPECT_TRUE(ui::GetClientRect(other->fullScreenWindow()).IsEmpty());
    EXPECT_EQ(PictureBudget::Players().taken(), 0u);

    engine_->EnterFullScreen();
    ASSERT_TRUE(engine_->fullScreen());
    EXPECT_EQ(ui::GetClientRect(engine_->fullScreenWindow()), (ui::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(PictureBudget::Players().taken(), size_t{2} * 1024 * 3 * 768);
    engine_->LeaveFullScreen();
    EXPECT_TRUE(ui::GetClientRect(engine_->fullScreenWindow()).IsEmpty());
    EXPECT_EQ(PictureBudget::Players().taken(), 0u);
}

TEST_F(Pictures, ARecordingWhosePicturesDoNotFitFailsItsOpen) {
    const std::string large = WriteSquare(dir_.path(), "large.kvd", kLargeSide);
    pellorin::PlayEngine& second = Another();
    pellorin::PlayEngine& third = Another();
    ASSERT_TRUE(engine_->Open(large));
    ASSERT_TRUE(second.Open(large));
    EXPECT_EQ(PictureBudget::Players().taken(), 2 * kLargePictures);

    platform::DebugCapture debug;
    EXPECT_FALSE(third.Open(large));
    EXPECT_TRUE(debug.Contains("do not fit the players' budget")) << "a debug line says why";
    EXPECT_FALSE(third.recordingOpen());
    EXPECT_EQ(third.Duration(), 0u);
    third.StartPause();
    EXPECT_FALSE(third.playing());

    // Opening again counts the recording once; another recording gives the
    // pictures of the last one back.
    ASSERT_TRUE(engine_->Open(large));
    EXPECT_EQ(PictureBudget::Players().taken(), 2 * kLargePictures);
    ASSERT_TRUE(engine_->Open(WriteShots({Full(0, 1)})));
    EXPECT_TRUE(third.Open(large));
}

TEST_F(Pictures, FullScreenThatDoesNotFitIsRefused) {
    const std::string large = WriteSquare(dir_.path(), "large.kvd", kLargeSide);
    ASSERT_TRUE(engine_->Open(large));
    ASSERT_TRUE(Another().Open(large));
    // Two pictures of an 8K screen (190 MiB) do not fit beside them.
    ui::testing::SetHeadlessScreenSize({7680, 4320});
    platform::DebugCapture debug;
    engine_->EnterFullScreen();
    EXPECT_FALSE(engine_->fullScreen());
    EXPECT_TRUE(debug.Contains("full screen refused"));
    EXPECT_TRUE(ui::GetClientRect(engine_->fullScreenWindow()).IsEmpty());
    EXPECT_EQ(PictureBudget::Players().taken(), 2 * kLargePictures);

    ui::testing::SetHeadlessScreenSize({1920, 1080});
    engine_->EnterFullScreen();
    EXPECT_TRUE(engine_->fullScreen());
}

// The run sizes the canvas by its first frame within the share its Open
// took, and a new recording frees the canvas's pictures at once.
TEST_F(Pictures, TheCanvasHoldsPicturesOnlyForTheOpenRecording) {
    OpenShots({Full(0, 1), Full(100, 2)});
    const size_t pictures = common::FrameCanvas::PicturesSizeFor(kArea);
    EXPECT_EQ(PictureBudget::Players().taken(), pictures);
    StartRun();
    EXPECT_EQ(engine_->canvas().ImageSize() * 2, pictures);
    StopRun();
    ASSERT_TRUE(engine_->Open(WriteSquare(dir_.path(), "small.kvd", 16)));
    EXPECT_EQ(engine_->canvas().FullFrame(), nullptr);
    EXPECT_EQ(PictureBudget::Players().taken(), common::FrameCanvas::PicturesSizeFor({0, 0, 16, 16}));
}

}  // namespace
}  // namespace pellorintest
