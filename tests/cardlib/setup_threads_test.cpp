// Set-up and set-format posted from two threads at once: each command's
// words reach the card together, so the strict card refuses nothing.
#include "cardlib/wendrick.h"
#include "tests/cardlib/card_session.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

using cardlib_test::CardTest;

using PostingThreadsTest = CardTest;

TEST_F(PostingThreadsTest, CommandsNeverInterleave) {
    const int device = OpenLoadAndSetUp();
    constexpr int kRounds = 2000;
    std::latch start(2);
    int setupFailures = 0;
    int formatFailures = 0;
    ::testing::internal::CaptureStderr();
    std::thread setup([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            uint32_t block[3] = {1, 25, 0};
            if (dsp_setup(device, 5000, block) != 0) ++setupFailures;
        }
    });
    std::thread format([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i) {
            if (dsp_setfmt(device, static_cast<uint32_t>(i)) != 0) ++formatFailures;
        }
    });
    setup.join();
    format.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(setupFailures, 0);
    EXPECT_EQ(formatFailures, 0);
    EXPECT_EQ(card_.Refusals().size(), 0u);
    EXPECT_NE(dsp_close(device), 0);
}

}  // namespace
