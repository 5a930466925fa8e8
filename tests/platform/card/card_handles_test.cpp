// The process's card handles over an installed back end, and the driver's
// pass-through without a driver.
#include "platform/card/card_handles.h"
#include "platform/card/dev_card_backend.h"
#include "platform/card/simulated_card.h"
#include "platform/card/card_controls.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace card = platform::card;

// Handles come from the installed simulated back end; a closed handle's number is not given out
// again, so the stale first handle gets EBADF instead of reaching the second device.
TEST(CardHandlesTest, HandlesAreNeverReused) {
    card::SimulatedCard simulated;
    card::ScopedCardBackend installed(simulated);
    int first = card::kInvalidCardHandle;
    int second = card::kInvalidCardHandle;
    ASSERT_EQ(card::OpenCard(0, &first), 0);
    EXPECT_EQ(card::CloseCard(first), 0);
    ASSERT_EQ(card::OpenCard(0, &second), 0);
    EXPECT_NE(first, second);
    EXPECT_GE(second, 0);
    EXPECT_EQ(card::ControlCard(first, card::control::kTestDevice, {}, {}).error, EBADF);
    EXPECT_EQ(card::CloseCard(first), EBADF);
    EXPECT_EQ(card::ControlCard(second, card::control::kTestDevice, {}, {}).error, 0);
    // Only the second handle is still open at the simulated card.
    EXPECT_EQ(simulated.OpenHandles(), 1);
    EXPECT_EQ(card::CloseCard(second), 0);
    EXPECT_EQ(simulated.OpenHandles(), 0);
    int missing = 5;
    // Card 3 does not exist; the failed open also overwrites the caller's earlier value with
    // kInvalidCardHandle.
    EXPECT_EQ(card::OpenCard(3, &missing), ENOENT);
    EXPECT_EQ(missing, card::kInvalidCardHandle);
}

TEST(DevCardBackendTest, ReportsTheSystemsErrors) {
    testsupport::TempDir dev;
    // The back end looks up card files under the given folder, so an empty temporary folder makes
    // card 0 missing.
    card::DevCardBackend backend(dev.path());
    int error = 0;
    EXPECT_EQ(backend.Open(0, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    // A plain file named for card 1 opens, but a control on it fails with ENOTTY, the error an
    // ioctl on a non-device gives, and the back end passes it through.
    std::ofstream(dev / "vgacap_1") << "no driver";
    auto device = backend.Open(1, &error);
    ASSERT_NE(device, nullptr);
    uint8_t output[8];
    EXPECT_EQ(device->Control(card::control::kFrameBufferAddress, {}, output).error, ENOTTY);
}

}  // namespace
