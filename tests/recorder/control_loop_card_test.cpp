// The control loop recording a VGA capture card through the program's own
// source factory: the simulated KyLines card (libwendrick.so), whose frames
// are larger than the fake screen, and a card that shows no VGA source
// while a stop or quit waits.

#include "platform/card/simulated_card.h"
#include "platform/ui/message_box.h"
#include "recorder/capture_source_factory.h"
#include "recorder/control_loop.h"
#include "recorder/ky_vga_cap.h"
#include "recorder/recorder_messages.h"
#include "tests/recorder/control_loop_fixture.h"
#include "tests/support/card_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace card = platform::card;
using namespace recorder;
using namespace recorder_test;

constexpr int kCardWidth = 640;
constexpr int kCardHeight = 480;

class CardControlLoopTest : public ControlLoopTest {
protected:
    // The KyLines card (vgaCapDev 2) with its firmware beside the
    // "program". It is ready at once and, unless told otherwise, shows a
    // source at once, so that the start, on the loop's thread, never sleeps.
    void UseCard(uint32_t sourcePollsBeforePresent = 0) {
        card::SimulatedCardConfig config;
        config.frameWidth = kCardWidth;
        config.frameHeight = kCardHeight;
        config.handshakeReadsBeforeReady = 0;
        config.sourcePollsBeforePresent = sourcePollsBeforePresent;
        card_.emplace(config);
        backend_.emplace(*card_);
        testsupport::WriteCardFirmware(temp_ / KyVGACap::kFirmwareName);
        settings_.DkFromVGA = true;
        settings_.vgaCapDev = 2;
        makeSource_ = [this](const CaptureSettings& settings, const StartCancelled& cancelled) {
            return CreateCaptureSource(settings, cancelled, temp_.path());
        };
    }

    // The loader's progress lines stay out of the test's output.
    int QuietRun(std::vector<Step> steps) {
        ::testing::internal::CaptureStdout();
        const int exitCode = RunLoop(std::move(steps));
        ::testing::internal::GetCapturedStdout();
        return exitCode;
    }

    std::optional<card::SimulatedCard> card_;
    std::optional<card::ScopedCardBackend> backend_;
};

// The recording starts with the card's whole frame, larger than the screen
// (64 x 48 here): the run's buffers come from the card's frame size.
TEST_F(CardControlLoopTest, KyLinesCardIsRecorded) {
    UseCard();
    EXPECT_EQ(QuietRun({{2, false, WM_REC_STOP}}), 0);
    const std::vector<RecordSeen> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), (RecordSeen{0, {0, 0, kCardWidth, kCardHeight}}));
    for (const RecordSeen& record : records) {
        EXPECT_TRUE(common::Rect({0, 0, kCardWidth, kCardHeight}).Holds(record.rect)) << record;
    }
    EXPECT_TRUE(tray_.Posts().empty());
    EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "run", "stop", "release"}));
    EXPECT_EQ(card_->OpenHandles(), 0);
}

// A card without a VGA signal waits for one; a stop or quit that comes
// meanwhile ends the wait. That is no failure: nothing is shown or posted,
// nothing else is started, the card is closed, and the run ends with 0.
TEST_F(CardControlLoopTest, QueuedStopOrQuitEndsTheWaitForASource) {
    UseCard(card::SimulatedCardConfig::kNever);
    for (const std::optional<uint32_t> message : {std::optional<uint32_t>(WM_REC_STOP), std::optional<uint32_t>()}) {
        SCOPED_TRACE(message ? "stop" : "quit");
        platform::ui::MessageBoxInterceptor boxes;
        EXPECT_EQ(QuietRun({{0, false, message}}), 0);
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_TRUE(tray_.Posts().empty());
        EXPECT_EQ(card_->OpenHandles(), 0);
        EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "stop", "release"}));
        // Created, and nothing recorded: the header word of a recording
        // without records.
        EXPECT_EQ(testsupport::ReadFileBytes(settings_.screenRecordingPath).substr(0, 4), "0000");
    }
    const std::vector<std::string> lines = testsupport::LogMessages(temp_ / "dramsel.log");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "the capture source's start was given up for a stop or quit"),
              2);
}

}  // namespace
