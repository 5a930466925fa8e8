/*
 * Holds a capture graph's building and control state under one mutex and hands each run to a
 * CaptureSession. Building calls record the camera, microphone, writer and chosen camera format,
 * and clear the connections each change invalidates. Connect checks a source against the writer's
 * profile before any run. Run and Pause either move between Paused and Running by pausing or
 * resuming the shared clock, or leave Stopped through Leave, which opens a session for the
 * connected streams. Progress lives in the shared state under its own mutex; the capture threads
 * write it and callers read or wait on it here.
 */
#include "platform/media/capture_graph.h"

#include <chrono>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/media/capture_devices.h"
#include "platform/media/capture_session.h"
#include "platform/media/media_encoders.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform {

CaptureGraph::CaptureGraph() : shared_(std::make_unique<CaptureShared>()) {}

// Stop takes mutex_, so destruction waits for any control call in progress before the session is
// ended.
CaptureGraph::~CaptureGraph() { Stop(); }

void CaptureGraph::AddSourceFilter(const MediaDevice& device, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (device.kind == MediaKind::Video) {
        video_ = device;
        // The chosen format came from the replaced camera's capabilities, so it is dropped, and
        // the camera must be connected again.
        videoFormat_.reset();
        videoConnected_ = false;
    } else {
        audio_ = device;
        audioConnected_ = false;
    }
    DebugOutput("media: graph source \"" + name + "\": " + device.friendlyName);
}

void CaptureGraph::AddWriter(std::shared_ptr<AsfWriter> writer, const std::string& name) {
    std::lock_guard lock(mutex_);
    writer_ = std::move(writer);
    // A new writer may carry a different profile, so both sources must be connected again.
    videoConnected_ = audioConnected_ = false;
}

const MediaDevice* CaptureGraph::Source(MediaKind kind) const {
    std::lock_guard lock(mutex_);
    const std::optional<MediaDevice>& source = kind == MediaKind::Video ? video_ : audio_;
    // The pointer refers to the graph's own copy; a later AddSourceFilter of this kind changes
    // what it refers to.
    return source ? &*source : nullptr;
}

std::vector<VideoCapability> CaptureGraph::VideoCapabilities() const {
    std::lock_guard lock(mutex_);
    return video_ ? video_->capabilities : std::vector<VideoCapability>{};
}

MediaResult CaptureGraph::SetVideoCaptureFormat(const VideoCapability& capability, int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    if (!video_) return kMediaCannotConnect;
    // The format is fixed only while stopped, since a running session opened its camera with the
    // earlier choice.
    if (state_ != GraphState::Stopped) return kMediaWrongState;
    if (!capability.Fits(width, height)) return kMediaInvalidArg;
    videoFormat_ = capability;
    videoFormatWidth_ = width;
    videoFormatHeight_ = height;
    return kMediaOk;
}

std::optional<VideoCapability> CaptureGraph::VideoCaptureFormat() const {
    std::lock_guard lock(mutex_);
    return videoFormat_;
}

MediaResult CaptureGraph::Connect(MediaKind kind) {
    std::lock_guard lock(mutex_);
    if (state_ != GraphState::Stopped) return kMediaWrongState;
    const std::optional<MediaDevice>& source = kind == MediaKind::Video ? video_ : audio_;
    if (!source || !writer_ || !writer_->Profile()) return kMediaCannotConnect;
    const WmStreamConfig* stream =
        writer_->Profile()->FindStream(kind == MediaKind::Video ? WmMajorType::Video : WmMajorType::Audio);
    if (!stream) return kMediaCannotConnect;
    EnsureCaptureDevices();
    if (!av_find_input_format(source->inputFormat.c_str())) {
        DebugOutput("media: unknown device format " + source->inputFormat);
        return kMediaCannotConnect;
    }
    // The writer's input is the stream's encoder: the connection holds only
    // when the encoder takes the profile's parameters.
    std::string why;
    // The encoder is opened only as a test and released at the end of this statement; each run
    // opens its own in CaptureSession::Open.
    if (!OpenStreamEncoder(*stream, false, why)) {
        DebugOutput("media: cannot connect " + source->friendlyName + ": " + why);
        return kMediaCannotConnect;
    }
    (kind == MediaKind::Video ? videoConnected_ : audioConnected_) = true;
    return kMediaOk;
}

bool CaptureGraph::IsConnected(MediaKind kind) const {
    std::lock_guard lock(mutex_);
    return kind == MediaKind::Video ? videoConnected_ : audioConnected_;
}

MediaResult CaptureGraph::Run() {
    std::lock_guard lock(mutex_);
    // From Paused only the clock resumes, so the session and its file go on; only Stopped opens a
    // new run.
    switch (state_.load()) {
        case GraphState::Running: return kMediaOk;
        case GraphState::Paused:
            shared_->clock.Resume(TickCount());
            state_ = GraphState::Running;
            return kMediaOk;
        case GraphState::Stopped: break;
    }
    return Leave(true);
}

MediaResult CaptureGraph::Pause() {
    std::lock_guard lock(mutex_);
    switch (state_.load()) {
        case GraphState::Paused: return kMediaOk;
        case GraphState::Running:
            // Each pause counts its dropped device time from zero.
            shared_->UpdateProgress([](GraphProgress& progress) { progress.pausedDeviceMs = 0; });
            shared_->clock.Pause(TickCount());
            state_ = GraphState::Paused;
            return kMediaOk;
        case GraphState::Stopped: break;
    }
    // Pausing a stopped graph opens the devices and the file just as Run does, with the clock
    // starting paused.
    return Leave(false);
}

MediaResult CaptureGraph::Stop() {
    std::lock_guard lock(mutex_);
    // Ending the session joins the capture threads and finishes the file.
    session_.reset();
    // Ending the session raised the shared stopping flag; Leave clears it again before the next
    // run.
    state_ = GraphState::Stopped;
    return kMediaOk;
}

// Read without mutex_, so any thread sees the state even while a control call holds the lock.
GraphState CaptureGraph::State() const { return state_.load(); }

// Called with mutex_ held and only from Stopped. Example: with a profile listing audio then video
// and both connected, the microphone comes first in sources, so the session adds its stream first.
MediaResult CaptureGraph::Leave(bool running) {
    std::vector<SourceSetup> sources;
    if (writer_ && writer_->Profile()) {
        // Streams in the profile's order, so that the file numbers them as
        // the profile does.
        for (const WmStreamConfig& stream : writer_->Profile()->streams) {
            if (stream.streamType == WmMajorType::Video && videoConnected_) {
                sources.push_back({*video_, videoFormat_, videoFormatWidth_, videoFormatHeight_, stream});
            } else if (stream.streamType == WmMajorType::Audio && audioConnected_) {
                // No capture format here, so InputDevice sets no size options and the sizes go
                // unused.
                sources.push_back({*audio_, std::nullopt, 0, 0, stream});
            }
        }
    }
    // Progress from the previous run is cleared before new threads can report.
    shared_->UpdateProgress([](GraphProgress& progress) { progress = GraphProgress{}; });
    // Cleared before opening, because each device's interrupt callback reads this flag and a set
    // flag would abort the opening.
    shared_->stopping.store(false);
    // With nothing connected no session opens, yet the graph still changes state and starts its
    // clock.
    if (!sources.empty()) {
        std::string why;
        session_ = CaptureSession::Open(sources, writer_->FileName(), *shared_, why);
        if (!session_) {
            DebugOutput("media: graph does not start: " + why);
            // state_ is left untouched, so the graph stays Stopped.
            return kMediaFail;
        }
    }
    // The time line starts once the devices are open, so that opening them
    // does not count as recorded time.
    shared_->clock.Start(TickCount(), running);
    // Threads start only after the clock, so the first packets are stamped on the new time line.
    if (session_) session_->Start();
    state_ = running ? GraphState::Running : GraphState::Paused;
    return kMediaOk;
}

GraphProgress CaptureGraph::Progress() const {
    // progressMutex, not mutex_, guards progress, so it can be read while Stop holds mutex_ and
    // joins the threads that write it.
    std::lock_guard lock(shared_->progressMutex);
    return shared_->progress;
}

bool CaptureGraph::WaitForProgress(const std::function<bool(const GraphProgress&)>& done, uint32_t timeoutMs) const {
    std::unique_lock lock(shared_->progressMutex);
    // The predicate is tested before waiting and after each notify from UpdateProgress; on timeout
    // the result is its last value.
    return shared_->progressChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [&] { return done(shared_->progress); });
}

}  // namespace platform
