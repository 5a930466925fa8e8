// The simulated card: its strict checks, its firmware's answers, its
// frames and the faults tests ask of it.
#include "platform/card/card_test_picture.h"
#include "tests/platform/card/card_host.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using card_test::CardHost;
using card_test::Words;
namespace card = platform::card;
namespace control = platform::card::control;
using Kind = card::CardFault::Kind;

// The frame buffer address sent in every setup block in these tests.
constexpr uint32_t kAddress = 0x8F000000;  // the default frame buffer address
constexpr uint32_t kMailbox = card::kMailboxAddress;

// A 16 by 8 frame is 16 * 8 * 3 = 384 picture bytes, so the data buffers in these tests stay
// small.
card::SimulatedCardConfig Small() {
    card::SimulatedCardConfig config;
    config.frameWidth = 16;
    config.frameHeight = 8;
    return config;
}

// One control the card must refuse: before brings a fresh card to a stage, then code, sent with
// input and an output buffer of outputSize bytes, must fail with error.
struct Refusal {
    const char* name;
    std::function<void(CardHost&)> before;
    uint32_t code;
    std::vector<uint8_t> input;
    size_t outputSize;
    int error;
};

// Lets gtest print a case by its name, because the std::function member cannot be printed.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// Each refusal must be logged exactly once and must leave the card's written memory as it was, so
// a refused control has no side effects.
TEST_P(RefusalTest, RefusesAndChangesNothing) {
    card::SimulatedCard simulated(Small());
    CardHost host(simulated);
    GetParam().before(host);
    // The steps that reach the stage must not have been refused, or the count below would include
    // them.
    ASSERT_TRUE(simulated.Refusals().empty());
    // The snapshot is taken after the setup steps, so only the refused control's effect is
    // compared.
    const auto memory = simulated.WrittenMemory();
    EXPECT_EQ(host.Send(GetParam().code, GetParam().input, GetParam().outputSize).error, GetParam().error);
    EXPECT_EQ(simulated.Refusals().size(), 1u);
    EXPECT_EQ(simulated.WrittenMemory(), memory);
}

// Stages in host order; each one reaches its stage through CardHost's chained helpers.
const auto kFresh = [](CardHost&) {};
const auto kLoading = [](CardHost& host) { host.Load(); };
const auto kRunning = [](CardHost& host) { host.Start(); };
const auto kReady = [](CardHost& host) { host.AwaitReady(); };
const auto kAnswered = [](CardHost& host) { host.Answer(); };
// The setup command word is written but no parameters yet, the state between Post's first two
// mailbox writes.
const auto kCommandWritten = [](CardHost& host) {
    host.Answer();
    host.MailboxWrite(card::kCommandOffset, {card::kSetupCommand});
};
// Parameters written but the card not yet notified.
const auto kParametersWritten = [](CardHost& host) {
    kCommandWritten(host);
    host.MailboxWrite(card::kParametersOffset, {1, 25, kAddress});
};
const auto kSetUp = [](CardHost& host) { host.SetUp(kAddress); };

// Builds the same input as CardHost::MailboxWrite but returns the bytes, so table entries can hold
// it.
std::vector<uint8_t> Mailbox(uint32_t offset, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> input = Words({kMailbox, offset, static_cast<uint32_t>(4 * words.size())});
    const auto bytes = Words(words);
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

// ENOTTY is expected for an unknown code, EINVAL for input or buffer sizes of the wrong shape, and
// EPROTO for a well-shaped control at the wrong stage. For example, a memory write with length 5
// carries one 4-byte data word, so length and bytes disagree. A read of 4 bytes needs 8 + 4 = 12
// output bytes, so 11 is refused, and 0xFFFFFFFE plus 4 bytes runs past 32 bits of address. A data
// buffer one byte short of 12 + 384 is refused.
const Refusal kRefusals[] = {
    {"UnknownCode", kFresh, 0xE47FE028, {}, 0, ENOTTY},
    {"PreLoadStepWithInput", kFresh, control::kPreLoad1, Words({1}), 0, EINVAL},
    {"SecondPreLoadStepFirst", kFresh, control::kPreLoad2, {}, 0, EPROTO},
    {"StartBeforeLoading", kFresh, control::kStartFirmware, {}, 0, EPROTO},
    {"MemoryWriteOutsideLoading", kRunning, control::kWriteMemory, Words({0x400, 4, 7}), 0, EPROTO},
    {"MemoryWriteLengthNotItsBytes", kLoading, control::kWriteMemory, Words({0x400, 5, 7}), 0, EINVAL},
    {"MemoryWritePastTheAddressSpace", kLoading, control::kWriteMemory, Words({0xFFFFFFFE, 4, 7}), 0, EINVAL},
    {"MemoryReadOfTheWrongSize", kLoading, control::kReadMemory, Words({0x400, 4, 0}), 11, EINVAL},
    {"MemoryReadThirdWordNotZero", kLoading, control::kReadMemory, Words({0x400, 4, 1}), 12, EINVAL},
    {"MailboxReadElsewhere", kRunning, control::kReadMailbox, Words({kMailbox + 4, 0, 4}), 8, EINVAL},
    {"MailboxReadBetweenWords", kRunning, control::kReadMailbox, Words({kMailbox, 0x04, 4}), 8, EINVAL},
    {"MailboxReadPastAWord", kRunning, control::kReadMailbox, Words({kMailbox, 0x90, 8}), 12, EINVAL},
    {"HostWritesTheSourceStatus", kAnswered, control::kWriteMailbox, Mailbox(0x90, {1}), 0, EINVAL},
    {"LoadingWordAfterTheStart", kRunning, control::kWriteMailbox, Mailbox(0, {card::kHostLoading}), 0, EPROTO},
    {"AnswerBeforeTheReadyWord", kRunning, control::kWriteMailbox, Mailbox(0, {card::kHostAnswer}), 0, EPROTO},
    {"UnknownHandshakeWord", kReady, control::kWriteMailbox, Mailbox(0, {0x12345678}), 0, EPROTO},
    {"AddressBeforeTheAnswer", kReady, control::kFrameBufferAddress, {}, 8, EPROTO},
    {"AddressOfTheWrongSize", kAnswered, control::kFrameBufferAddress, {}, 4, EINVAL},
    {"CommandBeforeTheAnswer", kReady, control::kWriteMailbox, Mailbox(0x94, {card::kSetupCommand}), 0, EPROTO},
    {"UnknownCommand", kAnswered, control::kWriteMailbox, Mailbox(0x94, {0x20000000}), 0, EPROTO},
    {"ParametersWithoutACommand", kAnswered, control::kWriteMailbox, Mailbox(0x98, {1, 25, kAddress}), 0, EPROTO},
    {"SetupBlockWithoutTheAddress", kCommandWritten, control::kWriteMailbox, Mailbox(0x98, {1, 25, 0}), 0, EPROTO},
    {"FormatWordForSetUp", kCommandWritten, control::kWriteMailbox, Mailbox(0x98, {1}), 0, EPROTO},
    {"EightParameterBytes", kCommandWritten, control::kWriteMailbox, Mailbox(0x98, {1, 25}), 0, EINVAL},
    {"SecondCommandWhilePosting", kCommandWritten, control::kWriteMailbox, Mailbox(0x94, {card::kSetFormatCommand}),
     0, EPROTO},
    {"NotifyWithoutParameters", kCommandWritten, control::kNotifyCommand, Words({1}), 0, EPROTO},
    {"NotifyOfAnotherWord", kParametersWritten, control::kNotifyCommand, Words({2}), 0, EPROTO},
    {"NotifyOfTheWrongSize", kParametersWritten, control::kNotifyCommand, Words({1, 25}), 0, EINVAL},
    {"PostedBeforeTheNotify", kParametersWritten, control::kWriteMailbox, Mailbox(0, {card::kCommandPosted}), 0,
     EPROTO},
    {"DataBeforeSetUp", kParametersWritten, control::kGetData, {}, 12 + 16 * 8 * 3, EPROTO},
    {"DataBufferBelowAFrame", kSetUp, control::kGetData, {}, 12 + 16 * 8 * 3 - 1, EINVAL},
};

// The name generator labels each instance by its case's name instead of its index.
INSTANTIATE_TEST_SUITE_P(SimulatedCard, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Unwritten memory reads as 0xCD bytes, and a memory write to the mailbox's address shows through
// the mailbox control.
TEST(SimulatedCardTest, MemoryReadsCdWhereUnwrittenAndHoldsTheMailbox) {
    card::SimulatedCard simulated(Small());
    CardHost host(simulated);
    host.Load();
    // Memory read input is address, length and a zero word; the data follows 8 reply bytes, so 4
    // bytes need a 12-byte buffer.
    ASSERT_EQ(host.Send(control::kReadMemory, Words({0x1000, 4, 0}), 12).error, 0);
    EXPECT_EQ(platform::ReadLe32(host.output.data() + 8), 0xCDCDCDCDu);
    // Bytes 1 to 4 at 0x0FFE straddle the word boundary: 3 and 4 land at 0x1000 and 0x1001.
    ASSERT_EQ(host.MemoryWrite(0x0FFE, {1, 2, 3, 4}).error, 0);
    ASSERT_EQ(host.Send(control::kReadMemory, Words({0x1000, 4, 0}), 12).error, 0);
    // Read little-endian, 03 04 CD CD gives 0xCDCD0403.
    EXPECT_EQ(platform::ReadLe32(host.output.data() + 8), 0xCDCD0403u);
    // The mailbox is DSP memory like any other.
    ASSERT_EQ(host.MemoryWrite(kMailbox + card::kSourceStatusOffset, Words({0x01020304})).error, 0);
    EXPECT_EQ(host.MailboxRead(card::kSourceStatusOffset), 0x01020304u);
    // ReadWord looks at the card's memory directly and agrees with the mailbox control.
    EXPECT_EQ(simulated.ReadWord(kMailbox + card::kSourceStatusOffset), 0x01020304u);
}

TEST(SimulatedCardTest, FirmwareAnswersAfterTheConfiguredPolls) {
    card::SimulatedCardConfig config = Small();
    // The first three handshake reads after the start still show the host's word; the fourth shows
    // ready, as the words vector below records.
    config.handshakeReadsBeforeReady = 3;
    // The source status turns present on the third poll after setup, so two polls come back
    // without it.
    config.sourcePollsBeforePresent = 2;
    card::SimulatedCard simulated(config);
    CardHost host(simulated);
    host.Load();
    ASSERT_EQ(host.MailboxWrite(card::kHandshakeOffset, {card::kHostLoading}).error, 0);
    // Before kStartFirmware the handshake word does not advance, however often it is read.
    EXPECT_NE(host.MailboxRead(card::kHandshakeOffset), card::kFirmwareReady);  // not started yet
    ASSERT_EQ(host.Send(control::kStartFirmware).error, 0);
    std::vector<uint32_t> words;
    for (int i = 0; i < 5; ++i) words.push_back(host.MailboxRead(card::kHandshakeOffset));
    EXPECT_EQ(words, (std::vector<uint32_t>{card::kHostLoading, card::kHostLoading, card::kHostLoading,
                                            card::kFirmwareReady, card::kFirmwareReady}));
    // The source counts only once the card is set up.
    EXPECT_NE(host.MailboxRead(card::kSourceStatusOffset), card::kSourcePresent);
    ASSERT_EQ(host.MailboxWrite(card::kHandshakeOffset, {card::kHostAnswer}).error, 0);
    host.Post(card::kSetupCommand, {1, 25, kAddress});
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(host.MailboxRead(card::kSourceStatusOffset));
    // 0xCDCDCDCD is unwritten memory, what the first two polls see before the source is present.
    EXPECT_EQ(statuses, (std::vector<uint32_t>{0xCDCDCDCD, 0xCDCDCDCD, card::kSourcePresent, card::kSourcePresent}));
    // Taking the command, the firmware is ready for the next.
    EXPECT_EQ(host.MailboxRead(card::kHandshakeOffset), card::kFirmwareReady);
    host.Post(card::kSetFormatCommand, {7});
    // The set-format command posted after setup went through without any refusal along the way.
    EXPECT_TRUE(simulated.Refusals().empty());
}

// Each kGetData reply is a 12-byte header of width, height and frame number words, then 384
// picture bytes painted by CardTestPicture for that number.
TEST(SimulatedCardTest, DeliversNumberedPicturesAfterSetUp) {
    card::SimulatedCard simulated(Small());
    CardHost host(simulated);
    host.SetUp(kAddress);
    for (uint32_t number = 0; number < 3; ++number) {
        const size_t size = 12 + 16 * 8 * 3 + 5;  // a larger buffer takes a frame as well
        const auto result = host.Send(control::kGetData, {}, size);
        ASSERT_EQ(result.error, 0);
        // delivered counts only the header and frame, not the 5 spare bytes.
        EXPECT_EQ(result.delivered, 12u + 16 * 8 * 3);
        EXPECT_EQ(host.output[0], 16);
        EXPECT_EQ(host.output[4], 8);
        EXPECT_EQ(host.output[8], number);
        std::vector<uint8_t> picture(16 * 8 * 3);
        card::CardTestPicture::Paint(number, 16, 8, picture);
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), host.output.begin() + 12));
    }
    EXPECT_EQ(simulated.FramesDelivered(), 3u);
    // A new load resets the card: no frames until the next set-up.
    ASSERT_EQ(host.Send(control::kPreLoad1).error, 0);
    // After kPreLoad1 the card is back before setup, so kGetData is refused as in DataBeforeSetUp.
    EXPECT_EQ(host.Send(control::kGetData, {}, 12 + 16 * 8 * 3).error, EPROTO);
}

TEST(SimulatedCardTest, FaultsHitTheNthCallOfTheirCode) {
    card::SimulatedCard simulated(Small());
    CardHost host(simulated);
    host.Load();
    // The fault starts at the 2nd kTestDevice call and lasts 2 calls, so calls 2 and 3 fail and
    // the rest succeed.
    simulated.InjectFault(control::kTestDevice, 2, {.error = EIO}, 2);
    std::vector<int> errors;
    for (int i = 0; i < 5; ++i) errors.push_back(host.Send(control::kTestDevice).error);
    EXPECT_EQ(errors, (std::vector<int>{0, EIO, EIO, 0, 0}));

    // An error leaves the card as it was: the write did not happen.
    simulated.InjectFault(control::kWriteMemory, 1, {.error = ENOSPC});
    EXPECT_EQ(host.MemoryWrite(0x400, {9}).error, ENOSPC);
    // Written memory is still empty, so the faulted write left nothing behind; the next write then
    // succeeds.
    EXPECT_TRUE(simulated.WrittenMemory().empty());
    ASSERT_EQ(host.MemoryWrite(0x400, {9, 8, 7}).error, 0);

    simulated.InjectFault(control::kReadMemory, 1, {.kind = Kind::ShortReply});
    host.output.assign(11, 0x77);
    auto result = host.Send(control::kReadMemory, Words({0x400, 3, 0}), 11);
    // The reply is 8 header bytes then the data 9, 8, 7 at bytes 8 to 10; ShortReply delivers one
    // byte fewer, 10 of 11.
    EXPECT_EQ(result.delivered, 10u);
    EXPECT_EQ(host.output[9], 8);
    EXPECT_EQ(host.output[10], 0);  // not delivered, so as the caller left it

    simulated.InjectFault(control::kReadMemory, 1, {.kind = Kind::LongReply});
    // The 1 hits the next read even though reads happened before, and LongReply reports one byte
    // more than the 11-byte buffer.
    EXPECT_EQ(host.Send(control::kReadMemory, Words({0x400, 3, 0}), 11).delivered, 12u);

    simulated.InjectFault(control::kReadMemory, 1, {.kind = Kind::WrongReadBack});
    result = host.Send(control::kReadMemory, Words({0x400, 3, 0}), 11);
    EXPECT_EQ(result.delivered, 11u);
    // WrongReadBack returns the first data byte, 9, with all its bits flipped.
    EXPECT_EQ(host.output[8], 9 ^ 0xFF);

    // Calls logs every control, faulted ones included, with its input and buffer size; the last is
    // the WrongReadBack read.
    const auto calls = simulated.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().code, control::kReadMemory);
    EXPECT_EQ(calls.back().outputSize, 11u);
    EXPECT_EQ(calls.back().input, Words({0x400, 3, 0}));
}

TEST(SimulatedCardTest, CountsOpenDevicesAndKnowsItsCards) {
    card::SimulatedCardConfig config = Small();
    config.cards = 2;
    auto simulated = std::make_unique<card::SimulatedCard>(config);
    int error = 0;
    auto first = simulated->Open(0, &error);
    auto second = simulated->Open(1, &error);
    EXPECT_NE(second, nullptr);
    // With cards set to 2 only indexes 0 and 1 open, so both 2 and -1 fail.
    EXPECT_EQ(simulated->Open(2, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(simulated->Open(-1, &error), nullptr);
    // Only the two successful opens count as open handles.
    EXPECT_EQ(simulated->OpenHandles(), 2);
    second.reset();
    EXPECT_EQ(simulated->OpenHandles(), 1);
    // A device outlives the back end that opened it.
    simulated.reset();
    std::vector<uint8_t> none;
    // The device kept from before the reset still answers kTestDevice.
    EXPECT_EQ(first->Control(control::kTestDevice, none, none).error, 0);
}

TEST(CardTestPictureTest, ShowsBarsAMovingBlockAndTheNumber) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 128;
    std::vector<uint8_t> first(kWidth * kHeight * 3);
    std::vector<uint8_t> second(first.size());
    card::CardTestPicture::Paint(0, kWidth, kHeight, first);
    card::CardTestPicture::Paint(1, kWidth, kHeight, second);
    // Pixels are 3 bytes each in blue, green, red order, row after row.
    const auto pixel = [&](const std::vector<uint8_t>& picture, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
        return std::vector<uint8_t>{picture[at], picture[at + 1], picture[at + 2]};
    };
    // Bars (blue, green, red bytes): yellow second, blue seventh.
    EXPECT_EQ(pixel(first, kWidth * 3 / 16, kHeight / 2), (std::vector<uint8_t>{0, 255, 255}));
    EXPECT_EQ(pixel(first, kWidth * 13 / 16, kHeight / 2), (std::vector<uint8_t>{255, 0, 0}));
    // The block moves; the number's digits differ.
    const int blockLeft = card::CardTestPicture::BlockLeft(0, kWidth, kHeight);
    EXPECT_NE(card::CardTestPicture::BlockLeft(1, kWidth, kHeight), blockLeft);
    // The block's left column is white at seven eighths of the height.
    EXPECT_EQ(pixel(first, blockLeft, kHeight * 7 / 8),
              (std::vector<uint8_t>{255, 255, 255}));
    // The top ten rows, 160 * 10 * 3 bytes, differ between frames 0 and 1.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + kWidth * 10 * 3, second.begin()));
    // Any size paints, clipped.
    for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {1, 100}}) {
        std::vector<uint8_t> tiny(static_cast<size_t>(width) * height * 3);
        card::CardTestPicture::Paint(12345, width, height, tiny);
    }
}

}  // namespace
