// libwendrick.so from open to close on the simulated card, opening and
// closing, and the /dev pass-through without a card.
#include "cardlib/wendrick.h"
#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_test_picture.h"
#include "platform/card/dev_card_backend.h"
#include "tests/cardlib/card_session.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace card = platform::card;
using cardlib_test::CardTest;
using testsupport::Describe;

std::vector<std::string> Repeat(const std::string& line, size_t times) { return std::vector<std::string>(times, line); }

// Joins the lists in the order given.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using WendrickTest = CardTest;

TEST_F(WendrickTest, CapturesAFrameFromOpenToClose) {
    int device = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &device), 0);
    ASSERT_NE(device, card::kInvalidCardHandle);

    ::testing::internal::CaptureStdout();
    ASSERT_EQ(dsp_load(device, firmware_.c_str()), 0);
    const std::string progress = ::testing::internal::GetCapturedStdout();
    // rfind from position 0 finds a match only at the start, so this checks that the progress text
    // begins with "coff_version:c2".
    EXPECT_EQ(progress.rfind("coff_version:c2\n", 0), 0u) << progress;
    EXPECT_NE(progress.find("   Loading <.far_data_tables>,\taddr=0x80010000, size=0x4e20..\n"), std::string::npos)
        << progress;

    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(dsp_setup(device, 5000, block), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "waiting for MSMSG_STTS_SISREADY\nget PHY addr=8F000000\nsetup ok\n");
    // The third word receives the address the "address" call reported, and the stderr text shows
    // the same address.
    EXPECT_EQ(block[2], 0x8F000000u);
    // Two ready reads mean the first one missed. It was followed by one 50 ms sleep.
    EXPECT_EQ(time_.time().Now(), 50u);  // one poll found the firmware not ready

    // Polls at most ten times until the source is present. Here the card reports 0xCDCDCDCD twice,
    // which matches the three reads at +90 below.
    std::vector<uint32_t> statuses;
    uint32_t status = 0;
    do {
        ASSERT_EQ(dsp_chksource(device, &status), 0);
        statuses.push_back(status);
    } while (status != card::kSourcePresent && statuses.size() < 10);
    EXPECT_EQ(statuses, (std::vector<uint32_t>{0xCDCDCDCD, 0xCDCDCDCD, card::kSourcePresent}));

    std::vector<uint8_t> frame(0x600000);
    const uint32_t pixels = 64 * 48 * 3;
    // Only one frame is delivered, 12 + 9216 = 9228 bytes, even though the buffer is far larger.
    ASSERT_EQ(dsp_read(device, frame.data(), static_cast<uint32_t>(frame.size())), 12 + pixels);
    EXPECT_EQ(platform::ReadLe32(frame.data()), 64u);
    EXPECT_EQ(platform::ReadLe32(frame.data() + 4), 48u);
    std::vector<uint8_t> picture(pixels);
    card::CardTestPicture::Paint(0, 64, 48, picture);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), frame.begin() + 12));

    // dsp_close returns non-zero on success. The close tests below show 0 for a handle that is not
    // open.
    EXPECT_NE(dsp_close(device), 0);
    EXPECT_EQ(card_.OpenHandles(), 0);
    EXPECT_TRUE(card_.Refusals().empty());

    const std::vector<std::string> written = {"write @00000400 100",   "write @80010000 16384", "write @80014000 3616",
                                              "write @80000000 4096",  "write @80000010 12",    "write @80000100 30"};
    std::vector<std::string> load;
    for (const std::string& write : written) {
        load.push_back(write);
        // Each load write is followed by a read of the same address and size. substr(5) turns
        // "write @00000400 100" into "read @00000400 100".
        load.push_back("read" + write.substr(5));
    }
    EXPECT_EQ(Describe(card_.Calls()),
              Concat({{"test", "preload1", "preload2", "mbox write +0 11223344"},
                      load,
                      {"start"},
                      Repeat("mbox read +0", 2),
                      {"mbox write +0 AAAA5555", "address", "mbox write +94 10000002",
                       "mbox write +98 00000001 00000019 8F000000", "notify 00000001", "mbox write +0 55AA55AA"},
                      Repeat("mbox read +90", 3),
                      {"data"}}));

    // DSP memory holds the firmware's image, and the mailbox nothing else.
    std::map<uint32_t, uint8_t> memory = card_.WrittenMemory();
    // Drops the 0x100 mailbox bytes from kMailboxAddress onward, which the handshake wrote. What
    // remains must equal the firmware image.
    std::erase_if(memory, [](const auto& byte) {
        return byte.first >= card::kMailboxAddress && byte.first < card::kMailboxAddress + 0x100;
    });
    EXPECT_EQ(memory, testsupport::CardFirmware().Image());
}

// Card 1 does not exist, so dsp_open gives ENOENT and overwrites the 7 with the invalid handle. A
// null out-pointer gives EINVAL. No handle is left open.
TEST_F(WendrickTest, OpenReportsAMissingCard) {
    int device = 7;
    EXPECT_EQ(dsp_open(1, &device), ENOENT);
    EXPECT_EQ(device, card::kInvalidCardHandle);
    EXPECT_EQ(dsp_open(0, nullptr), EINVAL);
    EXPECT_EQ(card_.OpenHandles(), 0);
}

// When the first control call fails, dsp_open returns its errno and closes the handle again. The
// "test" call is the only one sent.
TEST_F(WendrickTest, OpenClosesACardThatDoesNotAnswer) {
    card_.InjectFault(card::control::kTestDevice, 1, {.error = EIO});
    int device = 7;
    EXPECT_EQ(dsp_open(0, &device), EIO);
    EXPECT_EQ(device, card::kInvalidCardHandle);
    EXPECT_EQ(card_.OpenHandles(), 0);
    EXPECT_EQ(Describe(card_.Calls()), std::vector<std::string>{"test"});
}

// Handles are never reused, so a closed one stays closed.
TEST_F(WendrickTest, CloseSucceedsOncePerHandle) {
    int first = card::kInvalidCardHandle;
    int second = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &first), 0);
    EXPECT_NE(dsp_close(first), 0);
    ASSERT_EQ(dsp_open(0, &second), 0);
    EXPECT_NE(second, first);
    // errno is cleared so the EBADF can only come from this close.
    errno = 0;
    EXPECT_EQ(dsp_close(first), 0);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(dsp_close(card::kInvalidCardHandle), 0);
    uint32_t status = 0;
    EXPECT_EQ(dsp_chksource(first, &status), EBADF);
    EXPECT_NE(dsp_close(second), 0);
    // Once every handle is closed, both of these return 0.
    EXPECT_EQ(dsp_setuped(), 0);
    EXPECT_EQ(dsp_isSetuped(), 0);
}

// Without the card's driver, opening fails with the system's own errno.
TEST(PassThroughTest, OpenFailsHonestlyWithoutTheDriver) {
    // Points the backend at an empty directory, so there is no vgacap_0 for dsp_open to find.
    testsupport::TempDir dev;
    card::DevCardBackend backend(dev.path());
    card::ScopedCardBackend installed(backend);
    int device = 7;
    EXPECT_EQ(dsp_open(0, &device), ENOENT);
    EXPECT_EQ(device, card::kInvalidCardHandle);
    // A file that is no driver opens, but knows no control.
    std::ofstream(dev / "vgacap_0") << "not a device";
    // The plain file opens, but the first control call on it fails with ENOTTY. That errno is
    // returned and the handle is reset.
    EXPECT_EQ(dsp_open(0, &device), ENOTTY);
    EXPECT_EQ(device, card::kInvalidCardHandle);
}

}  // namespace
