// The control loop's run in local mode, on a fake screen source: the
// timeline across pause and resume, what a grab's rectangle makes of the
// recording, runs without a tray controller window, failures during the run
// and before it.

#include "common/recording_file.h"
#include "platform/base/text_error.h"
#include "platform/ui/message_box.h"
#include "recorder/capture_source_factory.h"
#include "recorder/control_loop.h"
#include "recorder/recorder_messages.h"
#include "tests/recorder/control_loop_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/refusing_port.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using common::ClockState;
using common::kGrabChanged;
using common::kGrabError;
using namespace recorder;
using namespace recorder_test;

TEST_F(ControlLoopTest, PauseAndResumeCutThePauseFromTheTimeline) {
    const int exitCode = RunLoop({{2, false, WM_REC_PAUSE}, {3, false, WM_REC_START}, {1, false, WM_REC_STOP}});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(messages_->states, (std::vector{ClockState::Running, ClockState::Paused, ClockState::Running}));
    EXPECT_EQ(clock_.State(), ClockState::Stopped);
    EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "run", "pause", "run", "stop", "release"}));
    // Frames every 200 ms; the paused span is left out; the first grab after
    // the resume and the last one are forced full.
    EXPECT_EQ(Records(), (std::vector<RecordSeen>{
                             {0, kSquare}, {200, kSquare}, {400, kSquare}, {500, kFull}, {700, kFull}}));
    EXPECT_EQ(sourceLog_->forced, (std::vector{false, false, false, true, true}));
    EXPECT_TRUE(tray_.Posts().empty());
    std::ifstream ini(temp_ / "Kestrin.ini");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("startTime="), std::string::npos);
}

TEST_F(ControlLoopTest, StartWhileRecordingKeepsTheClockCounting) {
    EXPECT_EQ(RunLoop({{1, false, WM_REC_START}, {1, false, WM_REC_STOP}}), 0);
    EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "run", "run", "stop", "release"}));
    EXPECT_EQ(Records(), (std::vector<RecordSeen>{{0, kSquare}, {200, kSquare}, {400, kSquare}, {600, kFull}}));
}

// A run of two passes and a stop: what the second grab's rectangle makes of
// the recording, and a run without a tray controller window.
struct RunCase {
    const char* name;
    std::optional<common::Rect> secondGrab;  // none: the usual square
    bool trayFound = true;
    std::vector<RecordSeen> records;
    size_t grabs = 4;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunTest : public ControlLoopTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, RecordsEveryDeliveredRectangle) {
    const RunCase& c = GetParam();
    if (c.secondGrab) sourceLog_->rects[1] = *c.secondGrab;
    trayFound_ = c.trayFound;
    EXPECT_EQ(RunLoop({{2, false, WM_REC_STOP}}), 0);
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(sourceLog_->forced.size(), c.grabs);
    EXPECT_TRUE(tray_.Posts().empty());
}

constexpr common::Rect kInvertedPastTheLimit{3017, 8, 16, 16};  // left - right = 3001
constexpr common::Rect kInvertedToTheLimit{3016, 8, 16, 16};    // left - right = 3000

const RunCase kRuns[] = {
    {.name = "ChangedRectangle",
     .secondGrab = common::Rect{24, 8, 32, 16},
     .records = {{0, kSquare}, {200, {24, 8, 32, 16}}, {400, kSquare}, {600, kFull}}},
    // Dropped, and the next grab follows without a sleep.
    {.name = "InvertedPastTheLimitIsDropped",
     .secondGrab = kInvertedPastTheLimit,
     .records = {{0, kSquare}, {200, kSquare}, {400, kSquare}, {600, kFull}},
     .grabs = 5},
    // Kept; the encoder refuses it, so the record has size 0 and no payload.
    {.name = "InvertedToTheLimitIsKeptWithoutPayload",
     .secondGrab = kInvertedToTheLimit,
     .records = {{0, kSquare}, {200, kInvertedToTheLimit, false}, {400, kSquare}, {600, kFull}}},
    {.name = "WithoutTrayWindow",
     .trayFound = false,
     .records = {{0, kSquare}, {200, kSquare}, {400, kSquare}, {600, kFull}}},
};

INSTANTIATE_TEST_SUITE_P(Recorder, RunTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlLoopTest, QuitWhilePausedStopsWithTheFrozenTime) {
    EXPECT_EQ(RunLoop({{1, false, WM_REC_PAUSE}, {2, false, std::nullopt}}), 0);
    EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "run", "pause", "stop", "release"}));
    EXPECT_EQ(Records(), (std::vector<RecordSeen>{{0, kSquare}, {200, kSquare}, {200, kFull}}));
    EXPECT_EQ(clock_.State(), ClockState::Stopped);
}

TEST_F(ControlLoopTest, GrabErrorEndsTheRunAndLaterStartsDoNothing) {
    sourceLog_->results = {kGrabChanged, kGrabChanged, kGrabError};
    const int exitCode = RunLoop({{1, true, WM_REC_START}, {0, false, WM_REC_PAUSE}, {0, false, WM_REC_STOP}});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(tray_.Posts(), std::vector<uint32_t>{WM_REC_FAILED});
    // The failure stopped the clock, and neither the start nor the pause
    // after it changed anything.
    EXPECT_EQ(messages_->states, (std::vector{ClockState::Stopped, ClockState::Stopped, ClockState::Stopped}));
    EXPECT_EQ(cameras_->Calls(),
              (std::vector<std::string>{"setup", "run", "stop in list order", "stop", "release"}));
    // Finalised once, with the frames before the error; the start after the
    // failure did not create the recording again.
    EXPECT_EQ(Records(), (std::vector<RecordSeen>{{0, kSquare}, {200, kSquare}}));
}

// An exception that is not the set-up's text (here a thread that cannot be
// made, in the middle of the run) is logged and ends the recorder with -1,
// the recording finalised with the frames before it.
TEST_F(ControlLoopTest, OtherExceptionEndsTheRunWithTheRecordingFinalised) {
    const int exitCode = RunLoop({{2, false, WM_REC_START}}, FakeCameras::SetupResult::Ok, 2);
    EXPECT_EQ(exitCode, ControlLoop::kExitFailed);
    EXPECT_EQ(cameras_->Calls(), (std::vector<std::string>{"setup", "run", "run", "stop"}));
    const auto records = Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front(), (RecordSeen{0, kSquare}));
    const auto lines = testsupport::LogMessages(temp_ / "dramsel.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("the recorder ends on an error: ", 0), 0u) << lines[0];
}

// Failures before the loop: what is posted or shown, and the exit code.
struct StartFailure {
    const char* name;
    bool versionsMismatch = false;
    FakeCameras::SetupResult cameras = FakeCameras::SetupResult::Ok;
    enum { Screen, NoSource, SourceThrows } source = Screen;
    int32_t cardMake = 0;  // not 0: DkFromVGA with this vgaCapDev, through the program's factory
    bool savePathMissing = false;
    bool serverMode = false;
    bool trayFound = true;
    std::vector<uint32_t> posts;
    const char* shown = nullptr;  // the message box's text
};

void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class StartFailureTest : public ControlLoopTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, EndsWithMinusOne) {
    const StartFailure& c = GetParam();
    mismatch_ = c.versionsMismatch;
    trayFound_ = c.trayFound;
    settings_.DkFromSvr = c.serverMode;
    const testsupport::RefusingPort noServer;
    settings_.ServerName = "127.0.0.1";
    settings_.Port = noServer.Port();
    if (c.savePathMissing) settings_.screenRecordingPath = (temp_ / "missing" / "Screen.kvd").string();
    if (c.source == StartFailure::NoSource) {
        makeSource_ = [](const CaptureSettings&, const StartCancelled&) { return CaptureSource{}; };
    }
    if (c.cardMake != 0) {
        settings_.DkFromVGA = true;
        settings_.vgaCapDev = c.cardMake;
        makeSource_ = [this](const CaptureSettings& settings, const StartCancelled& cancelled) {
            return CreateCaptureSource(settings, cancelled, temp_.path());
        };
    }
    if (c.source == StartFailure::SourceThrows) {
        makeSource_ = [](const CaptureSettings&, const StartCancelled&) -> CaptureSource {
            throw platform::TextError("初始化显示驱动失败!");
        };
    }
    platform::ui::MessageBoxInterceptor boxes;
    EXPECT_EQ(RunLoop({}, c.cameras), ControlLoop::kExitFailed);
    EXPECT_EQ(tray_.Posts(), c.posts);
    const auto calls = boxes.Calls();
    if (c.shown) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.shown);
        EXPECT_EQ(calls[0].caption, "屏幕录制程序");
    } else {
        EXPECT_TRUE(calls.empty());
    }
    EXPECT_TRUE(sourceLog_->forced.empty()) << "nothing may be grabbed";
}

const StartFailure kStartFailures[] = {
    {.name = "VersionMismatch", .versionsMismatch = true, .posts = {WM_REC_VERSION_MISMATCH}},
    {.name = "VersionMismatchWithoutTrayWindow", .versionsMismatch = true, .trayFound = false},
    {.name = "CameraSetupFails", .cameras = FakeCameras::SetupResult::Fails, .posts = {WM_REC_FAILED}},
    {.name = "CameraSetupFailsWithoutTrayWindow", .cameras = FakeCameras::SetupResult::Fails, .trayFound = false},
    {.name = "CameraSetupThrows", .cameras = FakeCameras::SetupResult::Throws, .shown = "相机无法使用"},
    {.name = "SourceThrows", .source = StartFailure::SourceThrows, .shown = "初始化显示驱动失败!"},
    {.name = "NoSource", .source = StartFailure::NoSource, .posts = {WM_REC_FAILED}},
    // The IVSee card's kit does not exist on Linux; no card make is 3.
    {.name = "IVSeeCardWithoutItsKit", .cardMake = 1, .shown = "初始化VGA 采集卡失败!"},
    {.name = "UnknownCardMake", .cardMake = 3, .posts = {WM_REC_FAILED}},
    {.name = "RecordingCannotBeCreated", .savePathMissing = true, .posts = {WM_REC_FAILED}},
    {.name = "ServerModeUnavailable", .serverMode = true, .posts = {WM_REC_FAILED}},
};

INSTANTIATE_TEST_SUITE_P(Recorder, StartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureConfigTest, ScreenTakesTheAreaAndCardsAreDirect) {
    testsupport::TempDir temp;
    CaptureSettings settings(temp.path());
    settings.isfullscreen = false;
    settings.framecount = 7;
    settings.lefttopX = 10;
    settings.lefttopY = 20;
    settings.areawidth = 300;
    settings.areaheight = 200;
    settings.kbps = 60;
    settings.changeRatio = 50;
    settings.interval = 30;
    common::ScrCapConfig screen = CaptureConfigFor(settings);
    EXPECT_FALSE(screen.direct);
    EXPECT_EQ(screen.fps, 7);
    EXPECT_EQ(screen.top, 20);
    EXPECT_EQ(screen.left, 10);
    EXPECT_EQ(screen.quality, 60);
    EXPECT_EQ(screen.width, 300);
    EXPECT_EQ(screen.height, 200);
    EXPECT_EQ(screen.fullThresholdPercent, 50);
    EXPECT_EQ(screen.fullPeriodSeconds, 30);
    EXPECT_FALSE(screen.useSecondLibrary);
    settings.DkFromVGA = true;
    common::ScrCapConfig card = CaptureConfigFor(settings);
    EXPECT_TRUE(card.direct);
    EXPECT_EQ(card.top, 0);
    EXPECT_EQ(card.left, 0);
    EXPECT_EQ(card.fps, 7);
    EXPECT_EQ(card.fullThresholdPercent, 50);
}

}  // namespace
