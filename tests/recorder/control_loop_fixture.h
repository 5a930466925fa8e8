#pragma once
// The control loop with fakes for the message queue, the tray window, the
// camera graphs, the capture source and time. The capture thread's sleeps
// wait for the test (SteppedTime), so every pass, and so every frame time,
// is fixed by the script.

#include "common/cap_base.h"
#include "common/ijl_jpeg_lib.h"
#include "common/log_file.h"
#include "common/pausable_clock.h"
#include "recorder/camera_graphs.h"
#include "recorder/capture_settings.h"
#include "recorder/capture_source.h"
#include "recorder/message_source.h"
#include "recorder/tray_window.h"
#include "tests/support/stepped_time.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace recorder_test {

constexpr uint32_t kTickAtStart = 1000;
constexpr int32_t kScreenWidth = 64;
constexpr int32_t kScreenHeight = 48;
constexpr common::Rect kSquare{8, 8, 16, 16};
constexpr common::Rect kFull{0, 0, kScreenWidth, kScreenHeight};

class FakeTray {
public:
    void Post(uint32_t message);
    void WaitFor(uint32_t message);
    std::vector<uint32_t> Posts();

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<uint32_t> posts_;
};

// What the loop owns of the tray: a handle on the test's FakeTray.
class TrayHandle : public recorder::TrayWindow {
public:
    explicit TrayHandle(FakeTray& tray) : tray_(tray) {}
    void Post(uint32_t message) override { tray_.Post(message); }

private:
    FakeTray& tray_;
};

class FakeCameras : public recorder::CameraGraphs {
public:
    enum class SetupResult { Ok, Fails, Throws };
    FakeCameras(testsupport::SteppedTime& time, SetupResult setup) : time_(time), setup_(setup) {}

    bool Setup(recorder::CaptureSettings&) override;
    void Run() override;
    void Pause() override { Log("pause"); }
    // The run's end: the capture thread's sleeps no longer wait.
    void Stop(recorder::GraphOrder order) override;
    void ReleaseWriters() override { Log("release"); }

    std::vector<std::string> Calls();

    int failingRun = 0;  // this Run (counted from 1) throws; 0: none

private:
    void Log(const char* call);

    testsupport::SteppedTime& time_;
    SetupResult setup_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
    int runs_ = 0;
};

// Grabs of a fake screen: the scripted results in order, then changes. A
// forced grab delivers the whole screen, any other one an 8 x 8 square; the
// pixels are a grey of the grab's number. A grab (counted from 0) listed in
// `rects` reports that rectangle instead and leaves the pixels as they were.
struct SourceLog {
    std::mutex mutex;
    std::vector<int32_t> results;
    std::map<size_t, common::Rect> rects;
    std::vector<bool> forced;
};

class FakeSource : public common::CapBase {
public:
    explicit FakeSource(std::shared_ptr<SourceLog> log) : log_(std::move(log)) {}
    void SetConfig(common::ScrCapConfig) override {}
    int32_t Grab(common::Rect* rect, uint8_t* out, bool forceFull) override;

private:
    std::shared_ptr<SourceLog> log_;
};

// One message of the script, and what the capture thread does before it.
struct Step {
    int passes = 0;                   // sleeps to let end first; 0: the thread is not waited for
    bool threadEnds = false;          // then one more, after which the thread ends on a failure
    std::optional<uint32_t> message;  // none: a quit request
};

class ScriptedMessages : public recorder::MessageSource {
public:
    ScriptedMessages(testsupport::SteppedTime& time, FakeTray& tray, common::PausableClock& clock,
                     std::vector<Step> steps)
        : time_(time), tray_(tray), clock_(clock), steps_(std::move(steps)) {}

    bool GetMessage(uint32_t& message) override;
    bool StopOrQuitWaiting() override;

    std::vector<common::ClockState> states;  // the clock's state as each message was taken

private:
    testsupport::SteppedTime& time_;
    FakeTray& tray_;
    common::PausableClock& clock_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool failed_ = false;
};

struct RecordSeen {
    uint32_t time;
    common::Rect rect;
    bool payload = true;  // size 0: none
    bool operator==(const RecordSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RecordSeen& r);

class ControlLoopTest : public ::testing::Test {
protected:
    ControlLoopTest();

    // Runs the loop to its end; returns its exit code.
    int RunLoop(std::vector<Step> steps, FakeCameras::SetupResult setup = FakeCameras::SetupResult::Ok,
                int failingRun = 0);

    // The records of the finalised recording.
    std::vector<RecordSeen> Records();

    testsupport::TempDir temp_;
    common::LogFile log_{temp_ / "dramsel.log"};
    testsupport::SteppedTime time_{kTickAtStart};
    recorder::CaptureSettings settings_;
    common::IJL_JpegLib jpeg_{90, 24};
    common::PausableClock clock_{120};
    FakeTray tray_;
    std::optional<FakeCameras> cameras_;
    std::optional<ScriptedMessages> messages_;
    std::shared_ptr<SourceLog> sourceLog_ = std::make_shared<SourceLog>();
    recorder::CaptureSourceFactory makeSource_ = [this](const recorder::CaptureSettings&,
                                                        const recorder::StartCancelled&) {
        return recorder::CaptureSource{std::make_unique<FakeSource>(sourceLog_), kScreenWidth, kScreenHeight};
    };
    bool mismatch_ = false;
    bool trayFound_ = true;  // false: the loop finds no tray controller window
};

}  // namespace recorder_test
