// dsp_load's failures: the file, each control, the verified write.
#include "cardlib/wendrick.h"
#include "platform/card/card_controls.h"
#include "tests/cardlib/card_session.h"
#include "tests/support/coff_builder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace card = platform::card;
using cardlib_test::CardTest;
using testsupport::Describe;
using cardlib_test::OpenDescriptors;
using Kind = card::CardFault::Kind;

struct LoadFault {
    const char* name;
    // The control whose calls are faulted.
    uint32_t code;
    // Which call of that control fails first, counting from 1: MemoryWriteFails hits the third
    // memory write.
    uint32_t nth;
    card::CardFault fault;
    // How many consecutive calls of the control fail, starting at nth.
    uint32_t times;
    // dsp_load's return: the errno for a failed step or start, -1 for a failed memory write or
    // read-back.
    int result;
    uint64_t sleeps;     // fake 10 ms sleeps between attempts
    std::string lastCall;  // nothing is sent after it
};

void PrintTo(const LoadFault& fault, std::ostream* out) { *out << fault.name; }

class LoadFaultTest : public CardTest, public ::testing::WithParamInterface<LoadFault> {};

TEST_P(LoadFaultTest, EndsTheLoadWithTheFaultsResult) {
    const LoadFault& param = GetParam();
    int device = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &device), 0);
    card_.InjectFault(param.code, param.nth, param.fault, param.times);
    // Counted after dsp_open, so only the firmware file's descriptor can change the count.
    const size_t descriptors = OpenDescriptors();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_load(device, firmware_.c_str()), param.result);
    ::testing::internal::GetCapturedStdout();
    // Retries sleep through the fake clock, so a count of sleeps also fixes the time: 10 ms each.
    EXPECT_EQ(time_.time().SleepCalls(), param.sleeps);
    EXPECT_EQ(time_.time().Now(), param.sleeps * 10);
    // Describe renders each card call as text; the last one shows where the load stopped.
    EXPECT_EQ(Describe(card_.Calls()).back(), param.lastCall);
    // The firmware file is closed; the device stays open for its caller.
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(card_.OpenHandles(), 1);
    EXPECT_NE(dsp_close(device), 0);
}

// Two wrong read-backs cost two sleeps, and the third attempt passes and reaches start. Three end
// the load with -1 after three sleeps. Short and long replies fail at once, without a retry.
const LoadFault kLoadFaults[] = {
    {"FirstPreLoadStepFails", card::control::kPreLoad1, 1, {.error = EIO}, 1, EIO, 0, "preload1"},
    {"SecondPreLoadStepFails", card::control::kPreLoad2, 1, {.error = ENXIO}, 1, ENXIO, 0, "preload2"},
    // The loading word's result is not looked at.
    {"LoadingWordFails", card::control::kWriteMailbox, 1, {.error = EIO}, 1, 0, 0, "start"},
    {"MemoryWriteFails", card::control::kWriteMemory, 3, {.error = EIO}, 1, -1, 0, "write @80014000 3616"},
    {"ReadBackFails", card::control::kReadMemory, 2, {.error = ETIMEDOUT}, 1, -1, 0, "read @80010000 16384"},
    {"ReadBackIsShort", card::control::kReadMemory, 1, {.kind = Kind::ShortReply}, 1, -1, 0, "read @00000400 100"},
    {"ReadBackIsLong", card::control::kReadMemory, 1, {.kind = Kind::LongReply}, 1, -1, 0, "read @00000400 100"},
    {"ReadBackWrongTwice", card::control::kReadMemory, 1, {.kind = Kind::WrongReadBack}, 2, 0, 2, "start"},
    {"ReadBackAlwaysWrong", card::control::kReadMemory, 1, {.kind = Kind::WrongReadBack}, 3, -1, 3,
     "read @00000400 100"},
    {"StartFails", card::control::kStartFirmware, 1, {.error = EBUSY}, 1, EBUSY, 0, "start"},
};

INSTANTIATE_TEST_SUITE_P(DspLoad, LoadFaultTest, ::testing::ValuesIn(kLoadFaults),
                         [](const auto& info) { return std::string(info.param.name); });

using DspLoadTest = CardTest;

TEST_F(DspLoadTest, ReadBackAlwaysWrongMakesThreeAttempts) {
    int device = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &device), 0);
    card_.InjectFault(card::control::kReadMemory, 1, {.kind = Kind::WrongReadBack}, 3);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_load(device, firmware_.c_str()), -1);
    ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> calls = Describe(card_.Calls());
    // Each attempt writes the block again before reading it back, so both calls appear three
    // times.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "write @00000400 100"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read @00000400 100"), 3);
    dsp_close(device);
}

// A caller following the original contract (the device is closed when the
// file cannot be opened) now leaks one handle at worst, and a handle is
// never reused, so its close can hit no other card.
TEST_F(DspLoadTest, MissingFileLeavesTheDeviceOpen) {
    int device = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &device), 0);
    // Only "test" reaches the card, so the file is opened before any load step is sent.
    EXPECT_EQ(dsp_load(device, (folder_ / "missing.out").c_str()), ENOENT);
    EXPECT_EQ(Describe(card_.Calls()), std::vector<std::string>{"test"});
    EXPECT_EQ(card_.OpenHandles(), 1);
    // A null path returns EINVAL, and the device still closes afterwards.
    EXPECT_EQ(dsp_load(device, nullptr), EINVAL);
    EXPECT_NE(dsp_close(device), 0);
}

TEST_F(DspLoadTest, RefusedImageClosesTheFileAndStartsNothing) {
    const std::string broken = folder_ / "broken.out";
    std::ofstream(broken, std::ios::binary) << "not a COFF file at all";
    int device = card::kInvalidCardHandle;
    ASSERT_EQ(dsp_open(0, &device), 0);
    const size_t descriptors = OpenDescriptors();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dsp_load(device, broken.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // The preload steps and the mailbox word go out before the file is parsed. No memory write and
    // no start follows.
    EXPECT_EQ(Describe(card_.Calls()),
              (std::vector<std::string>{"test", "preload1", "preload2", "mbox write +0 11223344"}));
    EXPECT_NE(dsp_close(device), 0);
}

// The card has memory only where its map says (internal RAM from 0, SDRAM
// from 0x80000000): a firmware file that writes elsewhere fails its load at
// the first block there, however much it claims.
TEST_F(DspLoadTest, WritesWhereTheCardHasNoMemoryFailTheLoad) {
    const auto bytes = [](size_t size) { return std::vector<uint8_t>(size, 0x5A); };
    const auto bss = [](uint32_t address, uint32_t size) {
        return testsupport::CoffSectionSpec{
            .name = ".bss", .address = address, .size = size, .flags = 0x80, .rawData = false};
    };
    // SDRAM ends at 0x82000000: 0x81FFFFE0 + 32 loads. Internal RAM ends at 0x40000: 0x3FFF0 + 32
    // fails. A .bss is written in 16384-byte blocks, so one from 0 fails at its block at 0x40000,
    // and one near the SDRAM's end fails at 0x82000000.
    const struct {
        const char* name;
        testsupport::CoffSectionSpec section;
        int result;
        std::string lastWrite;
    } cases[] = {
        {"the last bytes of the SDRAM", {.name = ".text", .address = 0x81FFFFE0, .data = bytes(32)}, 0,
         "write @81FFFFE0 32"},
        {"past the internal RAM's end", {.name = ".text", .address = 0x0003FFF0, .data = bytes(32)}, -1,
         "write @0003FFF0 32"},
        {"where the card has nothing", {.name = ".text", .address = 0x90000000, .data = bytes(100)}, -1,
         "write @90000000 100"},
        {"a .bss of 4 GiB from 0", bss(0, 0xFFFFFFF0), -1, "write @00040000 16384"},
        {"a .bss of 2 GiB near the SDRAM's end", bss(0x81FF0000, 0x80000000), -1, "write @82000000 16384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_ / "firmware.out";
        // Each case writes a fresh file holding the one section, with no flags, so nothing is
        // relocated.
        const std::vector<uint8_t> image =
            testsupport::CoffBuilder(testsupport::CoffVersion::Coff2, testsupport::CoffByteOrder::Little)
                .Section(c.section)
                .Build();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        card_.ClearCalls();
        int device = card::kInvalidCardHandle;
        ASSERT_EQ(dsp_open(0, &device), 0);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(dsp_load(device, file.c_str()), c.result);
        ::testing::internal::GetCapturedStdout();
        std::vector<std::string> calls = Describe(card_.Calls());
        // Keeps the memory writes only. The last one is the refused write, or for the successful
        // case simply the last one.
        std::erase_if(calls, [](const std::string& call) { return !call.starts_with("write @"); });
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.lastWrite);
        if (c.result != 0) {
            // The fake card records why it refused the write.
            EXPECT_EQ(card_.Refusals().back(), "memory write where the card has none");
        }
        EXPECT_NE(dsp_close(device), 0);
    }
}

}  // namespace
