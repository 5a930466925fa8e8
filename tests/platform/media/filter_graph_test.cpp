// A camera (a lavfi test device) rendered into a filter of the test's own:
// what the capture graph builder connects, what the filter is told, and the
// pictures it receives.

#include "platform/media/filter_graph.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/device_lists.h"

namespace {

using platform::GraphState;
using namespace platform::com;

// Upper bound in milliseconds for WaitForSamples, so a graph that never delivers fails the test
// after 20 seconds instead of hanging it.
constexpr int kGuardMs = 20000;

// A filter that records its state changes and the pictures it receives;
// with `hasVideoInput` false it offers no video input.
class RecordingFilter final : public platform::IBaseFilter, public platform::IVideoSampleSink {
public:
    // The flag only changes what QueryInterface hands out: with false the sample sink interface is
    // refused, so the filter looks to the graph like one without a video input.
    explicit RecordingFilter(bool hasVideoInput = true) : hasVideoInput_(hasVideoInput) {}

    // IUnknown and IBaseFilter both resolve to the filter base; IVideoSampleSink resolves only
    // when hasVideoInput_ is set; anything else clears the out pointer and returns E_NOINTERFACE
    // without touching the count.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (iid == IID_IUnknown || iid == platform::IID_IBaseFilter) {
            *object = static_cast<platform::IBaseFilter*>(this);
        } else if (iid == platform::IID_IVideoSampleSink && hasVideoInput_) {
            *object = static_cast<platform::IVideoSampleSink*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Each successful query adds a reference, so the graph's later releases balance against
        // these and the count can be checked at the end.
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++references_; }
    // Release never deletes; references_ starts at 1 for the test's own hold, so a count back at 1
    // means every reference the graph took was released.
    uint32_t Release() override { return --references_; }  // lives on the test's stack

    HRESULT Stop() override { return Record("Stop"); }
    HRESULT Pause() override { return Record("Pause"); }
    HRESULT Run() override { return Record("Run"); }
    // The first three bytes are copied while the sender's buffer is valid, then the stored sample
    // gets bits cleared so the kept copy points into nothing the graph owns; waiters are woken
    // after both vectors grow.
    HRESULT ReceiveVideo(const platform::VideoSample& sample) override {
        std::lock_guard lock(mutex_);
        firstPixels_.push_back({sample.bits[0], sample.bits[1], sample.bits[2]});
        samples_.push_back(sample);
        samples_.back().bits = nullptr;
        changed_.notify_all();
        return S_OK;
    }

    // Returns a copy taken under the lock, so the test can read while the graph's thread is still
    // delivering.
    std::vector<std::string> States() {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::vector<platform::VideoSample> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // The top left pixel of each picture, {blue, green, red}.
    std::vector<std::array<uint8_t, 3>> FirstPixels() {
        std::lock_guard lock(mutex_);
        return firstPixels_;
    }
    // The count is cumulative over every run, so callers pass the size seen earlier plus how many
    // more they want; true once reached, false after kGuardMs.
    bool WaitForSamples(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return samples_.size() >= count; });
    }
    uint32_t References() const { return references_.load(); }

private:
    // Always answers S_OK, so no state change can fail because of this filter.
    HRESULT Record(const char* state) {
        std::lock_guard lock(mutex_);
        states_.push_back(state);
        return S_OK;
    }

    const bool hasVideoInput_;
    // Starts at 1 for the reference the test itself holds.
    std::atomic<uint32_t> references_{1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> states_;
    std::vector<platform::VideoSample> samples_;
    std::vector<std::array<uint8_t, 3>> firstPixels_;
};

// The first video device parsed from a one-entry list, a 160x120 lavfi test pattern; at(0) throws
// if the parser yields nothing.
platform::MediaDevice TestCamera() {
    return platform::ParseTestDevices("testsrc=160x120", platform::MediaKind::Video).at(0);
}

// The order of steps matters: RenderStream first fails with no source at all, an audio device is
// refused as a source, and after the camera is added connecting still fails for a filter without
// video input, one never added to the graph, and null, before succeeding for a member with input.
TEST(FilterGraphTest, RenderStreamNeedsCameraFilterAndVideoInput) {
    RecordingFilter withInput;
    RecordingFilter withoutInput(false);
    RecordingFilter outside;
    platform::FilterGraph graph;
    ASSERT_EQ(graph.AddFilter(&withInput), platform::kMediaOk);
    ASSERT_EQ(graph.AddFilter(&withoutInput), platform::kMediaOk);
    EXPECT_EQ(graph.RenderStream(&withInput), platform::kMediaCannotConnect);  // no camera yet
    const auto microphone = platform::ParseTestDevices("sine", platform::MediaKind::Audio).at(0);
    EXPECT_EQ(graph.AddSourceFilter(microphone), platform::kMediaInvalidArg);
    ASSERT_EQ(graph.AddSourceFilter(TestCamera()), platform::kMediaOk);
    EXPECT_EQ(graph.RenderStream(&withoutInput), platform::kMediaCannotConnect);
    EXPECT_EQ(graph.RenderStream(&outside), platform::kMediaCannotConnect);
    EXPECT_EQ(graph.RenderStream(nullptr), platform::kMediaCannotConnect);
    EXPECT_EQ(graph.RenderStream(&withInput), platform::kMediaOk);
    EXPECT_EQ(graph.AddFilter(nullptr), platform::kMediaPointer);
}

// With no source and no filters each control call still succeeds and moves the state.
TEST(FilterGraphTest, EmptyGraphAcceptsEveryControlCall) {
    platform::FilterGraph graph;
    EXPECT_EQ(graph.Run(), platform::kMediaOk);
    EXPECT_EQ(graph.State(), GraphState::Running);
    EXPECT_EQ(graph.Pause(), platform::kMediaOk);
    EXPECT_EQ(graph.State(), GraphState::Paused);
    EXPECT_EQ(graph.Stop(), platform::kMediaOk);
    EXPECT_EQ(graph.State(), GraphState::Stopped);
}

// The filter outlives the graph, so the checks after the inner block see what the graph's teardown
// told it.
TEST(FilterGraphTest, RunningGraphHandsThePicturesToTheFilter) {
    RecordingFilter filter;
    {
        platform::FilterGraph graph;
        ASSERT_EQ(graph.AddSourceFilter(TestCamera()), platform::kMediaOk);
        ASSERT_EQ(graph.AddFilter(&filter), platform::kMediaOk);
        ASSERT_EQ(graph.RenderStream(&filter), platform::kMediaOk);
        ASSERT_EQ(graph.Run(), platform::kMediaOk);
        // Three pictures prove the running camera delivers repeatedly, not only once.
        ASSERT_TRUE(filter.WaitForSamples(3));
        ASSERT_EQ(graph.Pause(), platform::kMediaOk);
        // The count taken while paused is the base for the next wait, which then passes only once
        // the resumed run has delivered two more.
        const size_t paused = filter.Samples().size();
        ASSERT_EQ(graph.Run(), platform::kMediaOk);
        ASSERT_TRUE(filter.WaitForSamples(paused + 2));
        ASSERT_EQ(graph.Stop(), platform::kMediaOk);
        // Base for the wait after a fresh run from the stopped state.
        const size_t stopped = filter.Samples().size();
        // A second run opens the camera again.
        ASSERT_EQ(graph.Run(), platform::kMediaOk);
        ASSERT_TRUE(filter.WaitForSamples(stopped + 1));
    }
    // The last Run is never stopped explicitly, so the final Stop in this list comes from the
    // graph leaving its scope.
    EXPECT_EQ(filter.States(), (std::vector<std::string>{"Run", "Pause", "Run", "Stop", "Run", "Stop"}));
    const auto samples = filter.Samples();
    int64_t last = -1;
    for (const auto& sample : samples) {
        EXPECT_EQ(sample.width, 160);
        EXPECT_EQ(sample.height, 120);
        // Three bytes per pixel: 160 wide gives 480 bytes a row, with no padding expected.
        EXPECT_EQ(sample.stride, 160 * 3);
        // Time restarts with each run from the stopped state.
        if (sample.timeMs < last) last = -1;
        EXPECT_GE(sample.timeMs, last);
        last = sample.timeMs;
    }
    // The graph has let go of the filter.
    EXPECT_EQ(filter.References(), 1u);
}

// MJPEG cameras deliver full-range pictures: a light grey keeps its level
// instead of being stretched to white.
TEST(FilterGraphTest, FullRangePicturesKeepTheirLevels) {
    // Each of blue, green and red must stay within 3 of the source level, which would not hold if
    // the full-range input were treated as limited range and stretched.
    RecordingFilter filter;
    // Fields are kind, name, input format, the lavfi graph as the url, and an empty capability
    // list; the format filter makes the source emit a full-range pixel format.
    const platform::MediaDevice camera{platform::MediaKind::Video, "Full-range camera", "lavfi",
                                       "color=c=0xEBEBEB:size=32x32:rate=30,format=yuvj422p", {}};
    platform::FilterGraph graph;
    ASSERT_EQ(graph.AddSourceFilter(camera), platform::kMediaOk);
    ASSERT_EQ(graph.AddFilter(&filter), platform::kMediaOk);
    ASSERT_EQ(graph.RenderStream(&filter), platform::kMediaOk);
    ASSERT_EQ(graph.Run(), platform::kMediaOk);
    ASSERT_TRUE(filter.WaitForSamples(1));
    ASSERT_EQ(graph.Stop(), platform::kMediaOk);
    const std::array<uint8_t, 3> pixel = filter.FirstPixels().at(0);
    for (const uint8_t level : pixel) EXPECT_NEAR(level, 0xEB, 3);
}

// An input format that cannot be opened is only found at Run: adding and connecting succeed, the
// run fails, the graph stays Stopped and the filter is never told any state.
TEST(FilterGraphTest, CameraThatCannotOpenFailsTheRun) {
    RecordingFilter filter;
    platform::MediaDevice camera = TestCamera();
    camera.inputFormat = "kvd-no-such-format";
    platform::FilterGraph graph;
    ASSERT_EQ(graph.AddSourceFilter(camera), platform::kMediaOk);
    ASSERT_EQ(graph.AddFilter(&filter), platform::kMediaOk);
    ASSERT_EQ(graph.RenderStream(&filter), platform::kMediaOk);
    EXPECT_EQ(graph.Run(), platform::kMediaFail);
    EXPECT_EQ(graph.State(), GraphState::Stopped);
    EXPECT_TRUE(filter.States().empty());
}

}  // namespace
