/*
 * Keeps a camera, references to the added filters and the one filter chosen as the video sink, all
 * changed under a single mutex while the graph is built and controlled. Run opens a
 * CameraSampleReader on the camera and starts a thread that reads pictures, stamps each with the
 * graph clock's stream time and hands it to the sink only while the graph runs. Pause and Stop
 * move the clock and tell each filter; Stop raises stopping_ and joins the thread before telling
 * them. The state, the stop flag and the delivered count are atomics, so the capture thread reads
 * them without the mutex.
 */
#include "platform/media/filter_graph.h"

#include <algorithm>
#include <pthread.h>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/media/camera_sample_reader.h"

namespace platform {

FilterGraph::FilterGraph() = default;

FilterGraph::~FilterGraph() {
    // Stop takes and releases the mutex itself, so the lock below is taken only after the capture
    // thread, which calls the sink, has ended.
    Stop();
    std::lock_guard lock(mutex_);
    sink_.Reset();
    filters_.clear();
}

MediaResult FilterGraph::AddSourceFilter(const MediaDevice& camera) {
    if (camera.kind != MediaKind::Video) return kMediaInvalidArg;
    std::lock_guard lock(mutex_);
    if (state_.load() != GraphState::Stopped) return kMediaWrongState;
    camera_ = camera;
    // A new camera drops any rendered sink, so RenderStream must be called again before Run
    // delivers pictures.
    sink_.Reset();
    DebugOutput("media: filter graph camera: " + camera.friendlyName);
    return kMediaOk;
}

MediaResult FilterGraph::AddFilter(IBaseFilter* filter) {
    if (!filter) return kMediaPointer;
    std::lock_guard lock(mutex_);
    if (state_.load() != GraphState::Stopped) return kMediaWrongState;
    filters_.emplace_back(filter);
    return kMediaOk;
}

MediaResult FilterGraph::RenderStream(IBaseFilter* sink) {
    std::lock_guard lock(mutex_);
    if (state_.load() != GraphState::Stopped) return kMediaWrongState;
    // The sink is matched by pointer among the added filters.
    const bool inGraph = std::any_of(filters_.begin(), filters_.end(),
                                     [sink](const com::ComPtr<IBaseFilter>& filter) { return filter.Get() == sink; });
    if (!camera_ || !sink || !inGraph) return kMediaCannotConnect;
    com::ComPtr<IVideoSampleSink> input;
    if (com::Failed(sink->QueryInterface(IID_IVideoSampleSink, input.PutVoid()))) return kMediaCannotConnect;
    sink_ = std::move(input);
    return kMediaOk;
}

void FilterGraph::Notify(GraphState state) {
    for (const com::ComPtr<IBaseFilter>& filter : filters_) {
        switch (state) {
        case GraphState::Running: filter->Run(); break;
        case GraphState::Paused: filter->Pause(); break;
        case GraphState::Stopped: filter->Stop(); break;
        }
    }
}

MediaResult FilterGraph::Run() {
    std::lock_guard lock(mutex_);
    const GraphState before = state_.load();
    if (before == GraphState::Running) return kMediaOk;
    // The camera is opened only when no reader is open, that is on a Run after construction or a
    // Stop; a Run from Paused finds the reader still open and only resumes the clock. stopping_ is
    // cleared first because the last Stop left it raised and the new reader and thread watch it.
    if (sink_ && !reader_) {
        std::string why;
        stopping_.store(false);
        reader_ = CameraSampleReader::Open(*camera_, stopping_, why);
        if (!reader_) {
            DebugOutput("media: filter graph cannot run: " + why);
            return kMediaFail;
        }
        // The thread gets the raw reader; reader_ keeps ownership and is reset only after the
        // thread is joined in EndCapture.
        capture_ = std::thread([this, reader = reader_.get()] {
            pthread_setname_np(pthread_self(), "media-camera");
            CaptureThread(reader);
        });
    }
    if (before == GraphState::Stopped) {
        // From Stopped a new time line starts at stream time 0; from Paused the clock resumes and
        // the paused span is left out.
        clock_.Start(TickCount(), true);
    } else {
        clock_.Resume(TickCount());
    }
    state_.store(GraphState::Running);
    Notify(GraphState::Running);
    return kMediaOk;
}

MediaResult FilterGraph::Pause() {
    std::lock_guard lock(mutex_);
    const GraphState before = state_.load();
    if (before == GraphState::Paused) return kMediaOk;
    if (before == GraphState::Stopped) {
        // Pausing a stopped graph starts the time line paused at 0, so the next Run resumes it
        // instead of starting again.
        clock_.Start(TickCount(), false);
    } else {
        clock_.Pause(TickCount());
    }
    state_.store(GraphState::Paused);
    Notify(GraphState::Paused);
    return kMediaOk;
}

MediaResult FilterGraph::Stop() {
    std::lock_guard lock(mutex_);
    if (state_.load() == GraphState::Stopped) return kMediaOk;
    // The capture thread ends before the filters hear of the stop, so that
    // no picture reaches a filter after its Stop.
    state_.store(GraphState::Stopped);
    EndCapture();
    Notify(GraphState::Stopped);
    return kMediaOk;
}

void FilterGraph::EndCapture() {
    stopping_.store(true);
    // Joining while the mutex is held cannot wait on this lock, because the capture thread never
    // takes mutex_.
    if (capture_.joinable()) capture_.join();
    reader_.reset();
}

void FilterGraph::CaptureThread(CameraSampleReader* reader) {
    VideoSample sample;
    while (!stopping_.load() && reader->Next(sample)) {
        const GraphClock::Snapshot clock = clock_.Read(TickCount());
        // Paused: the camera is read on, so that a resume starts with a fresh
        // picture, but nothing is handed on.
        if (state_.load() != GraphState::Running || !clock.running) continue;
        // The device's time is replaced by graph time: 2000 ms of running, a pause, then 500 ms
        // more gives 2500.
        sample.timeMs = clock.streamMs;
        sink_->ReceiveVideo(sample);
        ++delivered_;
    }
}

}  // namespace platform
