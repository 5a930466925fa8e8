// The simulated card chosen by the environment in a process of its own, as
// end-to-end tests of the recorder use it: the demo firmware tool writes
// the firmware, and a probe drives the card through libwendrick.so.
#include "platform/card/card_test_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

TEST(CardProcessTest, SimulatedCardDeliversFramesOfTheConfiguredSize) {
    testsupport::TempDir folder;
    const std::string firmware = folder / "Wyncoral-yuv.out";
    const auto written = testsupport::RunProgram(testsupport::BinFolder() / "demo_firmware", {firmware});
    ASSERT_EQ(written.exitCode, 0) << written.output;

    const std::string frame = folder / "frame.bgr";
    const auto run = testsupport::RunProgram(KVD_CARD_PROBE, {firmware, frame},
                                             {{"KVD_CARD", "simulated"}, {"KVD_CARD_SIZE", "1280x1024"}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("setup ok\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frame 1280 1024 1 3932172\n"), std::string::npos) << run.output;

    std::ifstream in(frame, std::ios::binary);
    const std::vector<uint8_t> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected(1280 * 1024 * 3);
    platform::card::CardTestPicture::Paint(1, 1280, 1024, expected);
    EXPECT_TRUE(pixels == expected);
}

// Without KVD_CARD the driver's device is used, and there is none.
TEST(CardProcessTest, WithoutTheSettingTheCardIsTheDriversDevice) {
    const auto run =
        testsupport::RunProgram(KVD_CARD_PROBE, {"/nonexistent", "/nonexistent"}, {{"KVD_CARD", std::nullopt}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "dsp_open 2\n");
}

}  // namespace
