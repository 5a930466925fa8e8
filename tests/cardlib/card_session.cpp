/*
 * Shared setup for the host library's tests: SmallCard's settings, a firmware file written when
 * the fixture is built, and helpers that open card 0, load the firmware and set the card up, with
 * each step expected to return 0. The loader's stdout and setup's stderr are captured and thrown
 * away. Mark records the call log's length, so CallsSinceMark returns only the calls made later.
 */
#include "tests/cardlib/card_session.h"

#include "cardlib/wendrick.h"

#include <filesystem>

namespace cardlib_test {

namespace card = platform::card;

card::SimulatedCardConfig SmallCard() {
    card::SimulatedCardConfig config;
    config.frameWidth = 64;
    config.frameHeight = 48;
    config.handshakeReadsBeforeReady = 1;
    config.sourcePollsBeforePresent = 2;
    return config;
}

size_t OpenDescriptors() {
    size_t count = 0;
    // The iterator's own open descriptor for the folder is counted too, so only differences
    // between two calls are meaningful.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

CardTest::CardTest(card::SimulatedCardConfig config) : card_(config), firmware_(folder_ / "Wyncoral-yuv.out") {
    testsupport::WriteCardFirmware(firmware_);
}

int CardTest::OpenAndLoad() {
    int device = card::kInvalidCardHandle;
    EXPECT_EQ(dsp_open(0, &device), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_load(device, firmware_.c_str()), 0);
    ::testing::internal::GetCapturedStdout();
    return device;
}

int CardTest::OpenLoadAndSetUp() {
    const int device = OpenAndLoad();
    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, 5000, block), 0);
    ::testing::internal::GetCapturedStderr();
    return device;
}

std::vector<card::CardCall> CardTest::CallsSinceMark() const {
    const std::vector<card::CardCall> calls = card_.Calls();
    // min keeps a mark that lies past a shorter log from stepping beyond its end.
    return {calls.begin() + static_cast<ptrdiff_t>(std::min(mark_, calls.size())), calls.end()};
}

}  // namespace cardlib_test
