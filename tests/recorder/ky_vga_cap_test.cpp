// KyVGACap on the simulated KyLines card through libwendrick.so, with fake
// time: the order of the library's calls, the wait for a VGA source, each
// construction failure, and reads that go wrong while grabbing.

#include "recorder/ky_vga_cap.h"

#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_test_picture.h"
#include "platform/card/simulated_card.h"
#include "recorder/capture_start_cancelled.h"
#include "tests/support/card_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace card = platform::card;
using common::kGrabChanged;
using common::kGrabNothing;
using common::Rect;
using recorder::KyVGACap;

card::SimulatedCardConfig Card(int width, int height) {
    card::SimulatedCardConfig config;
    config.frameWidth = width;
    config.frameHeight = height;
    return config;
}

std::vector<uint8_t> Picture(uint32_t number, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    card::CardTestPicture::Paint(number, width, height, pixels);
    return pixels;
}

// The card's calls without the firmware's memory writes and read-backs.
std::vector<std::string> CallsBesideTheFirmware(const card::SimulatedCard& simulated) {
    std::vector<std::string> calls = testsupport::Describe(simulated.Calls());
    std::erase_if(calls,
                  [](const std::string& call) { return call.starts_with("write @") || call.starts_with("read @"); });
    return calls;
}

// A simulated card installed for the rig's lifetime, fake time, and the
// firmware in the rig's folder.
struct CardRig {
    explicit CardRig(card::SimulatedCardConfig config) : card(config) {
        testsupport::WriteCardFirmware(folder / KyVGACap::kFirmwareName);
    }

    platform::ScopedFakeTime time;
    card::SimulatedCard card;
    card::ScopedCardBackend backend{card};
    testsupport::TempDir folder;
};

// Keeps the library's and the loader's lines from the test's output, and
// gives standard error.
class QuietStreams {
public:
    QuietStreams() {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    ~QuietStreams() { End(); }
    std::string End() {
        if (ended_) return {};
        ended_ = true;
        ::testing::internal::GetCapturedStdout();
        return ::testing::internal::GetCapturedStderr();
    }

private:
    bool ended_ = false;
};

// Sets the source up as the recorder does for a card (direct): a buffer for
// a whole frame, for its grabs.
std::vector<uint8_t> SetUpDirect(KyVGACap& source) {
    common::ScrCapConfig config;
    config.direct = true;
    source.SetConfig(config);
    return std::vector<uint8_t>(source.FrameBytes());
}

// Open, load, set up, poll until a source shows (here at the fourth poll,
// after three waits of a second, each reported), read twice; close when the
// source goes.
TEST(KyVGACapTest, OpensTheCardInTheLibrarysOrder) {
    card::SimulatedCardConfig config = Card(64, 48);
    config.sourcePollsBeforePresent = 3;
    CardRig rig(config);
    card::SimulatedCard& simulated = rig.card;
    std::optional<KyVGACap> source;
    QuietStreams streams;
    source.emplace(rig.folder.path());
    const std::string errors = streams.End();

    EXPECT_EQ(source->Width(), 64);
    EXPECT_EQ(source->Height(), 48);
    // dsp_setup waits 50 ms once for the ready word; then three polls.
    EXPECT_EQ(platform::TickCount(), 50u + 3 * 1000u);
    EXPECT_EQ(errors,
              "waiting for MSMSG_STTS_SISREADY\nget PHY addr=8F000000\nsetup ok\n"
              "NO vga source, status=cdcdcdcd\nNO vga source, status=cdcdcdcd\nNO vga source, status=cdcdcdcd\n");
    EXPECT_EQ(CallsBesideTheFirmware(simulated),
              (std::vector<std::string>{"test", "preload1", "preload2", "mbox write +0 11223344", "start",
                                        "mbox read +0", "mbox read +0", "mbox write +0 AAAA5555", "address",
                                        "mbox write +94 10000002", "mbox write +98 00000001 00000019 8F000000",
                                        "notify 00000001", "mbox write +0 55AA55AA", "mbox read +90",
                                        "mbox read +90", "mbox read +90", "mbox read +90", "data", "data"}));
    EXPECT_EQ(simulated.OpenHandles(), 1);
    source.reset();
    EXPECT_EQ(simulated.OpenHandles(), 0);
}

// The wait ends when the caller says so (a stop is queued); the card is
// closed.
TEST(KyVGACapTest, WaitForTheSourceCanBeCancelled) {
    card::SimulatedCardConfig config = Card(64, 48);
    config.sourcePollsBeforePresent = card::SimulatedCardConfig::kNever;
    CardRig rig(config);
    int asked = 0;
    {
        QuietStreams streams;
        EXPECT_THROW(KyVGACap(rig.folder.path(), [&] { return ++asked == 3; }), recorder::CaptureStartCancelled);
    }
    EXPECT_EQ(rig.time.time().SleepCalls(), 1u + 2u);  // the set-up's wait, then two polls' waits
    EXPECT_EQ(rig.card.OpenHandles(), 0);
}

struct ConstructionFailure {
    const char* name;
    const char* text;
    std::optional<uint32_t> faultCode;  // a fault on this control ...
    uint32_t nth = 1;                   // ... at its nth call
    card::CardFault::Kind kind = card::CardFault::Kind::Error;
    bool noFirmware = false;
    card::SimulatedCardConfig config = Card(64, 48);
};

void PrintTo(const ConstructionFailure& c, std::ostream* out) { *out << c.name; }

card::SimulatedCardConfig NeverReady() {
    card::SimulatedCardConfig config = Card(64, 48);
    config.handshakeReadsBeforeReady = card::SimulatedCardConfig::kNever;
    return config;
}

class KyConstructionTest : public ::testing::TestWithParam<ConstructionFailure> {};

// Each failure throws its text, and no card stays open, also where the
// library itself keeps the card open (a missing firmware file).
TEST_P(KyConstructionTest, ThrowsItsTextWithTheCardClosed) {
    const ConstructionFailure& c = GetParam();
    CardRig rig(c.config);
    if (c.noFirmware) std::filesystem::remove(rig.folder / KyVGACap::kFirmwareName);
    if (c.faultCode) rig.card.InjectFault(*c.faultCode, c.nth, {c.kind, EIO});
    {
        QuietStreams streams;
        try {
            KyVGACap source(rig.folder.path());
            ADD_FAILURE() << "constructed";
        } catch (const platform::TextError& error) {
            EXPECT_EQ(error.text(), c.text);
        }
    }
    EXPECT_EQ(rig.card.OpenHandles(), 0);
}

const ConstructionFailure kConstructionFailures[] = {
    {.name = "CardDoesNotAnswer", .text = KyVGACap::kOpenFailed, .faultCode = card::control::kTestDevice},
    {.name = "NoFirmwareFile", .text = KyVGACap::kLoadFailed, .noFirmware = true},
    {.name = "FirmwareNeverReady", .text = KyVGACap::kSetupFailed, .config = NeverReady()},
    {.name = "SecondReadFails", .text = KyVGACap::kOpenFailed, .faultCode = card::control::kGetData, .nth = 2},
    {.name = "SecondReadShort", .text = KyVGACap::kOpenFailed, .faultCode = card::control::kGetData, .nth = 2,
     .kind = card::CardFault::Kind::ShortReply},
    {.name = "FrameWithoutLines", .text = KyVGACap::kOpenFailed, .config = Card(64, 0)},
    // 2048 x 1024 x 3 bytes do not fit the 6 MiB read buffer.
    {.name = "FrameLargerThanTheBuffer", .text = KyVGACap::kOpenFailed, .config = Card(2048, 1024)},
};

INSTANTIATE_TEST_SUITE_P(Card, KyConstructionTest, ::testing::ValuesIn(kConstructionFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that fails, is short, or brings a frame of another size gives
// nothing and is never compared: the next whole frame is compared with the
// last one recorded, and delivers its own pixels.
TEST(KyVGACapTest, ReadsThatGoWrongAreNotRecorded) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    CardRig rig(Card(kWidth, kHeight));
    card::SimulatedCard& simulated = rig.card;
    QuietStreams streams;
    KyVGACap source(rig.folder.path());
    std::vector<uint8_t> out = SetUpDirect(source);
    Rect rect;
    // Frames 0 and 1 were read at construction, 2 and 3 by the first grab.
    ASSERT_EQ(source.Grab(&rect, out.data(), false), kGrabChanged);
    EXPECT_EQ(out, Picture(3, kWidth, kHeight));

    // Failed (the card sends nothing), short (frame 4), another size (frame
    // 5, its width word spoilt).
    for (const auto kind :
         {card::CardFault::Kind::Error, card::CardFault::Kind::ShortReply, card::CardFault::Kind::WrongReadBack}) {
        simulated.InjectFault(card::control::kGetData, 1, {kind, EIO});
        std::fill(out.begin(), out.end(), 0xEE);
        EXPECT_EQ(source.Grab(&rect, out.data(), false), kGrabNothing);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
    }
    streams.End();

    // Frame 6 against frame 3: the moving block and the frame number.
    ASSERT_EQ(source.Grab(&rect, out.data(), false), kGrabChanged);
    const std::vector<uint8_t> six = Picture(6, kWidth, kHeight);
    ASSERT_FALSE(rect.IsEmpty());
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const auto row = six.begin() + (static_cast<ptrdiff_t>(y) * kWidth + rect.left) * 3;
        ASSERT_TRUE(std::equal(row, row + rect.Width() * 3, out.begin() + (y - rect.top) * rect.Width() * 3))
            << "row " << y;
    }
    EXPECT_EQ(simulated.FramesDelivered(), 7u);
}

// The VGA source changes its mode: frames of the other size are not
// recorded, which is said once with both sizes on standard error and in the
// log; back at the card's own size the frames are recorded again.
TEST(KyVGACapTest, APictureOfAnotherSizeIsToldOnceAndNotRecorded) {
    CardRig rig(Card(320, 240));
    common::LogFile log(rig.folder / "dramsel.log");
    QuietStreams streams;
    KyVGACap source(rig.folder.path(), {}, &log);
    std::vector<uint8_t> out = SetUpDirect(source);
    Rect rect;
    ASSERT_EQ(source.Grab(&rect, out.data(), false), kGrabChanged);

    rig.card.SetFrameSize(400, 300);
    for (int grab = 0; grab < 3; ++grab) EXPECT_EQ(source.Grab(&rect, out.data(), false), kGrabNothing) << grab;
    rig.card.SetFrameSize(320, 240);
    EXPECT_EQ(source.Grab(&rect, out.data(), false), kGrabChanged);

    const std::string said =
        "the capture card's picture changed from 320x240 to 400x300: its frames are not recorded until it is "
        "320x240 again, and the recording stays on its last picture";
    const std::string errors = streams.End();
    const size_t first = errors.find(said + "\n");
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << errors;
    EXPECT_EQ(testsupport::LogMessages(log.Path()), std::vector<std::string>{said});
}

}  // namespace
