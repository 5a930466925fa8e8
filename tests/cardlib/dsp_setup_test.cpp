// dsp_setup's handshake and time-outs, and the exports used after it:
// dsp_chksource, dsp_read and dsp_setfmt.
#include "cardlib/wendrick.h"
#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_test_picture.h"
#include "tests/cardlib/card_session.h"

#include <gtest/gtest.h>

namespace {

namespace card = platform::card;
using cardlib_test::CardTest;
using testsupport::Describe;
using cardlib_test::SmallCard;
using Kind = card::CardFault::Kind;

// Starts from SmallCard and sets how many mailbox reads the handshake takes before the ready word
// appears. With 0 the first read finds it. The timeout tests pass kNever so that it never appears.
card::SimulatedCardConfig ReadyAfter(uint32_t reads) {
    card::SimulatedCardConfig config = SmallCard();
    config.handshakeReadsBeforeReady = reads;
    return config;
}

// One injected fault. It fails the `nth` call (1 is the first) of control `code` with `fault`.
// `result` is what dsp_setup must return, and `lastCall` is how the last recorded card call must
// read.
struct SetupFault {
    const char* name;
    uint32_t code;
    uint32_t nth;
    card::CardFault fault;
    int result;
    std::string lastCall;  // nothing is sent after it
};

// Gives gtest the case's name to print, so failure messages name the case.
void PrintTo(const SetupFault& fault, std::ostream* out) { *out << fault.name; }

class SetupFaultTest : public CardTest, public ::testing::WithParamInterface<SetupFault> {};

// The fault is injected only after the firmware is loaded, so the load's own calls cannot trip it.
// Each expected lastCall is the failing step itself, which shows the failed call is still recorded
// and that nothing follows it.
TEST_P(SetupFaultTest, SendsNothingAfterTheFailingStep) {
    const SetupFault& param = GetParam();
    const int device = OpenAndLoad();
    card_.InjectFault(param.code, param.nth, param.fault);
    // The first two words go to the card as the parameters: 1 and 25 are sent as 00000001
    // 00000019. The third word receives the frame buffer address, so 0xFEEDFACE shows whether it
    // was written.
    uint32_t block[3] = {1, 25, 0xFEEDFACE};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, 5000, block), param.result);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Describe(card_.Calls()).back(), param.lastCall);
    dsp_close(device);
}

// Mailbox writes are counted in order. The 1st answers AAAA5555 at +0, the 2nd writes command
// 10000002 at +94, the 3rd writes the parameters at +98, and the 4th posts 55AA55AA at +0. Short
// replies turn into EIO. Driver errors, including EAGAIN on the second poll, come back unchanged
// rather than being retried.
const SetupFault kSetupFaults[] = {
    {"FirstReadyReadFails", card::control::kReadMailbox, 1, {.error = EIO}, EIO, "mbox read +0"},
    {"SecondReadyReadFails", card::control::kReadMailbox, 2, {.error = EAGAIN}, EAGAIN, "mbox read +0"},
    {"ReadyReadIsShort", card::control::kReadMailbox, 1, {.kind = Kind::ShortReply}, EIO, "mbox read +0"},
    {"AnswerFails", card::control::kWriteMailbox, 1, {.error = EIO}, EIO, "mbox write +0 AAAA5555"},
    {"AddressFails", card::control::kFrameBufferAddress, 1, {.error = ENODEV}, ENODEV, "address"},
    {"AddressIsShort", card::control::kFrameBufferAddress, 1, {.kind = Kind::ShortReply}, EIO, "address"},
    {"CommandFails", card::control::kWriteMailbox, 2, {.error = EIO}, EIO, "mbox write +94 10000002"},
    {"ParametersFail", card::control::kWriteMailbox, 3, {.error = EIO}, EIO,
     "mbox write +98 00000001 00000019 8F000000"},
    // The notification's result is not looked at (here the driver
    // reports a reply it cannot have).
    {"NotifyReportsNonsense", card::control::kNotifyCommand, 1, {.kind = Kind::LongReply}, 0,
     "mbox write +0 55AA55AA"},
    {"PostedWordFails", card::control::kWriteMailbox, 4, {.error = EIO}, EIO, "mbox write +0 55AA55AA"},
};

// Each instance is named after its case's `name` field.
INSTANTIATE_TEST_SUITE_P(DspSetup, SetupFaultTest, ::testing::ValuesIn(kSetupFaults),
                         [](const auto& info) { return std::string(info.param.name); });

using DspSetupTest = CardTest;

// When the address reply is short, dsp_setup fails before block[2] is written, so the caller's
// word stays intact. On the same device, a null block is then rejected with EINVAL.
TEST_F(DspSetupTest, ShortAddressReplyLeavesTheBlockAlone) {
    const int device = OpenAndLoad();
    card_.InjectFault(card::control::kFrameBufferAddress, 1, {.kind = Kind::ShortReply});
    uint32_t block[3] = {1, 25, 0xFEEDFACE};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, 5000, block), EIO);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(block[2], 0xFEEDFACEu);
    EXPECT_EQ(dsp_setup(device, 5000, nullptr), EINVAL);
    dsp_close(device);
}

// `timeoutMs` is passed to dsp_setup. `sleptMs` is the fake time that must have passed when it
// gives up; each poll takes 50 ms.
struct Timeout {
    int timeoutMs;
    uint32_t sleptMs;
};

class SetupTimeoutTest : public CardTest, public ::testing::WithParamInterface<Timeout> {
protected:
    SetupTimeoutTest() : CardTest(ReadyAfter(card::SimulatedCardConfig::kNever)) {}
};

// Fake time: the 5 s wait takes no time, and proves the library sleeps on
// the process's installed sleeper.
TEST_P(SetupTimeoutTest, GivesUpAfterTheTimeOutRoundedUpToPolls) {
    const int device = OpenAndLoad();
    // Marks after the load, so CallsSinceMark holds only set-up's polls.
    Mark();
    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, GetParam().timeoutMs, block), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "waiting for MSMSG_STTS_SISREADY\n\t TIMEOUT\n");
    // The fake clock has advanced exactly by the library's sleeps, so it reads the total time
    // slept.
    EXPECT_EQ(time_.time().Now(), GetParam().sleptMs);
    const std::vector<std::string> calls = Describe(CallsSinceMark());
    // Each 50 ms poll makes one mailbox read, and no answer follows the time-out. For example,
    // 5050 / 50 = 101 reads.
    EXPECT_EQ(calls, std::vector<std::string>(GetParam().sleptMs / 50, "mbox read +0"));
    dsp_close(device);
}

// A time-out of 0 or -1 still sleeps one 50 ms poll. 5010 is not a multiple of 50, so it rounds up
// to 5050, which is 101 polls.
INSTANTIATE_TEST_SUITE_P(DspSetup, SetupTimeoutTest,
                         ::testing::Values(Timeout{0, 50}, Timeout{50, 50}, Timeout{5000, 5000}, Timeout{5010, 5050},
                                           Timeout{-1, 50}));

class ReadyAtOnceTest : public CardTest {
protected:
    ReadyAtOnceTest() : CardTest(ReadyAfter(0)) {}
};

TEST_F(ReadyAtOnceTest, SetsUpWithoutSleeping) {
    const int device = OpenAndLoad();
    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, 5000, block), 0);
    ::testing::internal::GetCapturedStderr();
    // The first read already finds the ready word, so the clock is never slept on.
    EXPECT_EQ(time_.time().SleepCalls(), 0u);
    dsp_close(device);
}

// A negative time-out fails even with the ready word there, and answers
// nothing.
TEST_F(ReadyAtOnceTest, NegativeTimeOutFailsWithTheReadyWordPresent) {
    const int device = OpenAndLoad();
    Mark();
    uint32_t block[3] = {1, 25, 0};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_setup(device, -5, block), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "waiting for MSMSG_STTS_SISREADY\n\t TIMEOUT\n");
    EXPECT_EQ(time_.time().SleepCalls(), 0u);
    // One read saw the ready word, yet no AAAA5555 answer was written.
    EXPECT_EQ(Describe(CallsSinceMark()), std::vector<std::string>{"mbox read +0"});
    dsp_close(device);
}

using AfterSetupTest = CardTest;

// dsp_chksource reads the mailbox at +90. A failed read and a short reply both give EIO and leave
// the caller's status as it was. A null status pointer gives EINVAL.
TEST_F(AfterSetupTest, SourceCheckReportsFailuresAndLeavesTheStatus) {
    const int device = OpenLoadAndSetUp();
    uint32_t status = 0x12345678;
    card_.InjectFault(card::control::kReadMailbox, 1, {.error = EIO});
    EXPECT_EQ(dsp_chksource(device, &status), EIO);
    card_.InjectFault(card::control::kReadMailbox, 1, {.kind = Kind::ShortReply});
    EXPECT_EQ(dsp_chksource(device, &status), EIO);
    EXPECT_EQ(status, 0x12345678u);
    EXPECT_EQ(dsp_chksource(device, nullptr), EINVAL);
    EXPECT_EQ(Describe(card_.Calls()).back(), "mbox read +90");
    dsp_close(device);
}

TEST_F(AfterSetupTest, ReadDeliversNumberedFramesWithinTheCallersSize) {
    const int device = OpenLoadAndSetUp();
    // A 12-byte header, then 64 x 48 RGB pixels: 12 + 9216 = 9228 bytes.
    const uint32_t frameSize = 12 + 64 * 48 * 3;
    // A canary behind the size the library is given.
    std::vector<uint8_t> buffer(frameSize + 16, 0x5C);
    // Successive reads return frames 0 and 1. The header's third word carries the frame's number,
    // and the pixels are the test picture painted for that number.
    for (uint32_t number = 0; number < 2; ++number) {
        ASSERT_EQ(dsp_read(device, buffer.data(), frameSize), frameSize);
        EXPECT_EQ(platform::ReadLe32(buffer.data() + 8), number);
        std::vector<uint8_t> picture(64 * 48 * 3);
        card::CardTestPicture::Paint(number, 64, 48, picture);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), buffer.begin() + 12)) << number;
    }
    // None of the 16 bytes past the size given to dsp_read was touched.
    EXPECT_TRUE(std::all_of(buffer.begin() + frameSize, buffer.end(), [](uint8_t b) { return b == 0x5C; }));
    dsp_close(device);
}

// Four reads return 0 bytes: a driver error, an overlong reply, a buffer one byte short of a
// frame, and a null buffer. Each of them prints the GET_DATA line once.
TEST_F(AfterSetupTest, ReadDeliversNothingWhenTheDriverFailsOrOverstates) {
    const int device = OpenLoadAndSetUp();
    const uint32_t frameSize = 12 + 64 * 48 * 3;
    std::vector<uint8_t> buffer(frameSize);
    ::testing::internal::CaptureStderr();
    card_.InjectFault(card::control::kGetData, 1, {.error = EIO});
    EXPECT_EQ(dsp_read(device, buffer.data(), frameSize), 0u);
    card_.InjectFault(card::control::kGetData, 1, {.kind = Kind::LongReply});
    EXPECT_EQ(dsp_read(device, buffer.data(), frameSize), 0u);
    EXPECT_EQ(dsp_read(device, buffer.data(), frameSize - 1), 0u);  // no room for a frame
    EXPECT_EQ(dsp_read(device, nullptr, frameSize), 0u);
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += "IOCTL_VGACAP_GET_DATA ret 0\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    dsp_close(device);
}

// A format change is sent as command 70000001 at +94, then the format word at +98. The notify call
// carries the format, and 55AA55AA is posted at +0. When the first write fails, its errno is
// returned and nothing else is sent.
TEST_F(AfterSetupTest, SetFormatPostsItsCommand) {
    const int device = OpenLoadAndSetUp();
    Mark();
    EXPECT_EQ(dsp_setfmt(device, 0x12345678), 0);
    EXPECT_EQ(Describe(CallsSinceMark()),
              (std::vector<std::string>{"mbox write +94 70000001", "mbox write +98 12345678", "notify 12345678",
                                        "mbox write +0 55AA55AA"}));
    card_.InjectFault(card::control::kWriteMailbox, 1, {.error = ENOSPC});
    Mark();
    EXPECT_EQ(dsp_setfmt(device, 7), ENOSPC);
    EXPECT_EQ(Describe(CallsSinceMark()), std::vector<std::string>{"mbox write +94 70000001"});
    // The card refused none of the words it was sent.
    EXPECT_TRUE(card_.Refusals().empty());
    dsp_close(device);
}

using BeforeSetupTest = CardTest;

// Before set-up, even a 0x600000-byte buffer gets 0 bytes, and the GET_DATA line is printed once.
TEST_F(BeforeSetupTest, ReadDeliversNoFrameBeforeSetUp) {
    const int device = OpenAndLoad();
    std::vector<uint8_t> buffer(0x600000);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dsp_read(device, buffer.data(), static_cast<uint32_t>(buffer.size())), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "IOCTL_VGACAP_GET_DATA ret 0\n");
    dsp_close(device);
}

}  // namespace
