// The control loop with fakes for the message queue, the tray window, the
// camera graphs, the capture source and time. The capture thread's sleeps
// wait for the test (SteppedTime), so every pass, and so every frame time,
// is fixed by the script.

#include "common/ijl_jpeg_lib.h"
#include "common/pausable_clock.h"
#include "common/recording_file.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"
#include "platform/ui/message_box.h"
#include "recorder/control_loop.h"
#include "recorder/recorder_messages.h"
#include "tests/support/child_process.h"
#include "tests/support/refusing_port.h"
#include "tests/support/stepped_time.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using common::ClockState;
using common::kGrabChanged;
using common::kGrabError;
using common::Rect;
using namespace recorder;

constexpr uint32_t kTickAtStart = 1000;
constexpr int32_t kScreenWidth = 64;
constexpr int32_t kScreenHeight = 48;

using testsupport::SteppedTime;

class FakeTray {
public:
    void Post(uint32_t message) {
        std::lock_guard lock(mutex_);
        posts_.push_back(message);
        posted_.notify_all();
    }
    void WaitFor(uint32_t message) {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return std::find(posts_.begin(), posts_.end(), message) != posts_.end(); });
    }
    std::vector<uint32_t> Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<uint32_t> posts_;
};

// What the loop owns of the tray: a handle on the test's FakeTray.
class TrayHandle : public TrayWindow {
public:
    explicit TrayHandle(FakeTray& tray) : tray_(tray) {}
    void Post(uint32_t message) override { tray_.Post(message); }

private:
    FakeTray& tray_;
};

class FakeCameras : public CameraGraphs {
public:
    enum class SetupResult { Ok, Fails, Throws };
    FakeCameras(SteppedTime& time, SetupResult setup) : time_(time), setup_(setup) {}

    bool Setup(CaptureSettings&) override {
        Log("setup");
        if (setup_ == SetupResult::Throws) throw platform::TextError("相机无法使用");
        return setup_ == SetupResult::Ok;
    }
    void Run() override {
        Log("run");
        if (++runs_ == failingRun) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void Pause() override { Log("pause"); }
    // The run's end: the capture thread's sleeps no longer wait.
    void Stop(GraphOrder order) override {
        Log(order == GraphOrder::ListOrder ? "stop in list order" : "stop");
        time_.FreeRun();
    }
    void ReleaseWriters() override { Log("release"); }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void Log(const char* call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    SteppedTime& time_;
    SetupResult setup_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
    int runs_ = 0;

public:
    int failingRun = 0;  // this Run (counted from 1) throws; 0: none
};

// Grabs of a fake screen: the scripted results in order, then changes. A
// forced grab delivers the whole screen, any other one an 8 x 8 square; the
// pixels are a grey of the grab's number.
struct SourceLog {
    std::mutex mutex;
    std::vector<int32_t> results;
    std::vector<bool> forced;
};

class FakeSource : public common::CapBase {
public:
    explicit FakeSource(std::shared_ptr<SourceLog> log) : log_(std::move(log)) {}
    void SetConfig(common::ScrCapConfig) override {}
    int32_t Grab(Rect* rect, uint8_t* out, bool forceFull) override {
        std::lock_guard lock(log_->mutex);
        const size_t n = log_->forced.size();
        log_->forced.push_back(forceFull);
        const int32_t result = n < log_->results.size() ? log_->results[n] : kGrabChanged;
        if (result == kGrabChanged) {
            *rect = forceFull ? Rect{0, 0, kScreenWidth, kScreenHeight} : Rect{8, 8, 16, 16};
            std::fill(out, out + rect->Width() * rect->Height() * 3, static_cast<uint8_t>(n * 40));
        }
        return result;
    }

private:
    std::shared_ptr<SourceLog> log_;
};

// One message of the script, and what the capture thread does before it.
struct Step {
    int passes = 0;                   // sleeps to let end first
    bool threadEnds = false;          // then one more, after which the thread ends on a failure
    std::optional<uint32_t> message;  // none: a quit request
};

class ScriptedMessages : public MessageSource {
public:
    ScriptedMessages(SteppedTime& time, FakeTray& tray, common::PausableClock& clock, std::vector<Step> steps)
        : time_(time), tray_(tray), clock_(clock), steps_(std::move(steps)) {}

    bool GetMessage(uint32_t& message) override {
        if (next_ >= steps_.size()) {
            ADD_FAILURE() << "the script has no more messages";
            return false;
        }
        const Step& step = steps_[next_++];
        if (!failed_) {
            time_.WaitParked();
            for (int i = 0; i < step.passes; ++i) time_.Step();
        }
        if (step.threadEnds) {
            time_.Release();
            tray_.WaitFor(WM_REC_FAILED);
            failed_ = true;
        }
        states.push_back(clock_.State());
        if (!step.message) return false;
        message = *step.message;
        return true;
    }

    std::vector<ClockState> states;  // the clock's state as each message was taken

private:
    SteppedTime& time_;
    FakeTray& tray_;
    common::PausableClock& clock_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool failed_ = false;
};

struct RecordSeen {
    uint32_t time;
    Rect rect;
    bool operator==(const RecordSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RecordSeen& r) {
    return out << "{t=" << r.time << " " << r.rect.left << "," << r.rect.top << "," << r.rect.right << ","
               << r.rect.bottom << "}";
}

constexpr Rect kSquare{8, 8, 16, 16};
constexpr Rect kFull{0, 0, kScreenWidth, kScreenHeight};

class ControlLoopTest : public ::testing::Test {
protected:
    ControlLoopTest() : settings_(temp_.path()) { settings_.screenRecordingPath = (temp_ / "Screen.kvd").string(); }

    // Runs the loop to its end; returns its exit code.
    int RunLoop(std::vector<Step> steps, FakeCameras::SetupResult setup = FakeCameras::SetupResult::Ok,
                int failingRun = 0) {
        cameras_.emplace(time_, setup);
        cameras_->failingRun = failingRun;
        messages_.emplace(time_, tray_, clock_, std::move(steps));
        int exitCode;
        {
            ControlLoop loop({settings_, jpeg_, clock_, *messages_, *cameras_, makeSource_,
                              [this] { return std::make_unique<TrayHandle>(tray_); },
                              [this] { return mismatch_; }, &log_});
            exitCode = loop.Run();
        }
        return exitCode;
    }

    // The records of the finalised recording, each checked to decode.
    std::vector<RecordSeen> Records() {
        common::RecordingFile file(settings_.screenRecordingPath, common::RecordingFile::SharedRead);
        EXPECT_TRUE(file.Open());
        std::vector<RecordSeen> seen;
        for (const common::tagINDEX& record : file.records()) {
            seen.push_back({record.time, record.rect});
            EXPECT_GT(record.size, 0u);
        }
        EXPECT_EQ(file.headerWord(), 4 + 32 * seen.size()) << "not finalised";
        return seen;
    }

    testsupport::TempDir temp_;
    common::LogFile log_{temp_ / "dramsel.log"};
    SteppedTime time_{kTickAtStart};
    CaptureSettings settings_;
    common::IJL_JpegLib jpeg_{90, 24};
    common::PausableClock clock_{120};
    FakeTray tray_;
    std::optional<FakeCameras> cameras_;
    std::optional<ScriptedMessages> messages_;
    std::shared_ptr<SourceLog> sourceLog_ = std::make_shared<SourceLog>();
    CaptureSourceFactory makeSource_ = [this](const CaptureSettings&) {
        return CaptureSource{std::make_unique<FakeSource>(sourceLog_), kScreenWidth, kScreenHeight};
    };
    bool mismatch_ = false;
};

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
    bool savePathMissing = false;
    bool serverMode = false;
    std::vector<uint32_t> posts;
    const char* shown = nullptr;  // the message box's text
};

void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class StartFailureTest : public ControlLoopTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, EndsWithMinusOne) {
    const StartFailure& c = GetParam();
    mismatch_ = c.versionsMismatch;
    settings_.DkFromSvr = c.serverMode;
    const testsupport::RefusingPort noServer;
    settings_.ServerName = "127.0.0.1";
    settings_.Port = noServer.Port();
    if (c.savePathMissing) settings_.screenRecordingPath = (temp_ / "missing" / "Screen.kvd").string();
    if (c.source == StartFailure::NoSource) makeSource_ = [](const CaptureSettings&) { return CaptureSource{}; };
    if (c.source == StartFailure::SourceThrows) {
        makeSource_ = [](const CaptureSettings&) -> CaptureSource {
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
    {.name = "CameraSetupFails", .cameras = FakeCameras::SetupResult::Fails, .posts = {WM_REC_FAILED}},
    {.name = "CameraSetupThrows", .cameras = FakeCameras::SetupResult::Throws, .shown = "相机无法使用"},
    {.name = "SourceThrows", .source = StartFailure::SourceThrows, .shown = "初始化显示驱动失败!"},
    {.name = "NoSource", .source = StartFailure::NoSource, .posts = {WM_REC_FAILED}},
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
