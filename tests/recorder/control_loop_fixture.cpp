/*
 * Fakes that let a test drive the control loop one step at a time. ScriptedMessages hands over
 * each scripted message only after advancing SteppedTime by that step's passes. FakeSource answers
 * the capture thread's grabs from a shared SourceLog. FakeCameras logs graph calls and lets time
 * run free at the stop, and FakeTray collects posts under a mutex so a step can wait for a failure
 * post. ControlLoopTest builds fresh fakes for each RunLoop and reads the finished recording back
 * with Records.
 */
#include "tests/recorder/control_loop_fixture.h"

#include "common/recording_file.h"
#include "platform/base/text_error.h"
#include "recorder/control_loop.h"
#include "recorder/recorder_messages.h"

#include <algorithm>
#include <system_error>

namespace recorder_test {

using common::kGrabChanged;
using common::Rect;
using namespace recorder;

void FakeTray::Post(uint32_t message) {
    std::lock_guard lock(mutex_);
    posts_.push_back(message);
    posted_.notify_all();
}

void FakeTray::WaitFor(uint32_t message) {
    std::unique_lock lock(mutex_);
    // The predicate checks the whole list, so a message posted before the wait began is still
    // found.
    posted_.wait(lock, [&] { return std::find(posts_.begin(), posts_.end(), message) != posts_.end(); });
}

std::vector<uint32_t> FakeTray::Posts() {
    std::lock_guard lock(mutex_);
    return posts_;
}

bool FakeCameras::Setup(CaptureSettings&) {
    Log("setup");
    if (setup_ == SetupResult::Throws) throw platform::TextError("相机无法使用");
    return setup_ == SetupResult::Ok;
}

void FakeCameras::Run() {
    Log("run");
    // The pre-increment counts runs from 1, so the default failingRun of 0 never matches.
    if (++runs_ == failingRun) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

void FakeCameras::Stop(GraphOrder order) {
    Log(order == GraphOrder::ListOrder ? "stop in list order" : "stop");
    // After FreeRun the capture thread's sleeps return at once, so the loop can end without more
    // steps.
    time_.FreeRun();
}

std::vector<std::string> FakeCameras::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeCameras::Log(const char* call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

int32_t FakeSource::Grab(Rect* rect, uint8_t* out, bool forceFull) {
    std::lock_guard lock(log_->mutex);
    const size_t n = log_->forced.size();
    log_->forced.push_back(forceFull);
    // A grab's number is its index in forced, so results apply in grab order; with {Changed,
    // Changed, Error} the third grab (n = 2) reports the error.
    const int32_t result = n < log_->results.size() ? log_->results[n] : kGrabChanged;
    if (result != kGrabChanged) return result;
    if (const auto scripted = log_->rects.find(n); scripted != log_->rects.end()) {
        *rect = scripted->second;
        return result;
    }
    *rect = forceFull ? kFull : kSquare;
    // Three bytes per pixel: grab 2 on the 8 x 8 square writes 192 bytes of grey 80.
    std::fill(out, out + rect->Width() * rect->Height() * 3, static_cast<uint8_t>(n * 40));
    return result;
}

bool ScriptedMessages::GetMessage(uint32_t& message) {
    if (next_ >= steps_.size()) {
        ADD_FAILURE() << "the script has no more messages";
        return false;
    }
    const Step& step = steps_[next_++];
    // Once a threadEnds step has run, the thread no longer parks, and waiting for it would hang.
    if (!failed_ && step.passes > 0) {
        time_.WaitParked();
        for (int i = 0; i < step.passes; ++i) time_.Step();
    }
    if (step.threadEnds) {
        time_.Release();
        // The message is taken only after the loop has posted the thread's failure.
        tray_.WaitFor(WM_REC_FAILED);
        failed_ = true;
    }
    states.push_back(clock_.State());
    if (!step.message) return false;
    message = *step.message;
    return true;
}

bool ScriptedMessages::StopOrQuitWaiting() {
    return std::any_of(steps_.begin() + static_cast<ptrdiff_t>(next_), steps_.end(),
                       [](const Step& step) { return !step.message || *step.message == WM_REC_STOP; });
}

std::ostream& operator<<(std::ostream& out, const RecordSeen& r) {
    return out << "{t=" << r.time << " " << r.rect.left << "," << r.rect.top << "," << r.rect.right << ","
               << r.rect.bottom << (r.payload ? "" : " no payload") << "}";
}

ControlLoopTest::ControlLoopTest() : settings_(temp_.path()) {
    settings_.screenRecordingPath = (temp_ / "Screen.kvd").string();
}

int ControlLoopTest::RunLoop(std::vector<Step> steps, FakeCameras::SetupResult setup, int failingRun) {
    // Fresh fakes for each run, so the run count starts again at zero.
    cameras_.emplace(time_, setup);
    cameras_->failingRun = failingRun;
    messages_.emplace(time_, tray_, clock_, std::move(steps));
    ControlLoop loop({settings_, jpeg_, clock_, *messages_, *cameras_, makeSource_,
                      [this]() -> std::unique_ptr<TrayWindow> {
                          return trayFound_ ? std::make_unique<TrayHandle>(tray_) : nullptr;
                      },
                      [this] { return mismatch_; },
                      &log_});
    return loop.Run();
}

std::vector<RecordSeen> ControlLoopTest::Records() {
    common::RecordingFile file(settings_.screenRecordingPath, common::RecordingFile::SharedRead);
    EXPECT_TRUE(file.Open());
    std::vector<RecordSeen> seen;
    for (const common::tagINDEX& record : file.records()) seen.push_back({record.time, record.rect, record.size > 0});
    // A finalised file holds 4 plus 32 per record, e.g. 164 for five records.
    EXPECT_EQ(file.headerWord(), 4 + 32 * seen.size()) << "not finalised";
    return seen;
}

}  // namespace recorder_test
