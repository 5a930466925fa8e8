#pragma once
// FilterGraph: a camera whose capture stream feeds a filter of another
// library (base_filter.h), with the controls of a media graph. It stands for
// the filter graph manager, the capture graph builder's RenderStream and the
// graph's media control together.
//
// Building (one thread, while stopped): add the camera (AddSourceFilter) and
// the filters (AddFilter, which keeps a reference to each), then render the
// camera's stream into one of them (RenderStream).
//
// Control, any thread, one call at a time: Run opens the camera, if a stream
// is rendered and it is not open yet, and starts the capture thread, which
// decodes every picture, converts it to 24-bit BGR and hands it to the
// rendering filter while the graph runs; Pause keeps the camera open but
// hands nothing on; Stop ends the capture thread and closes the camera.
// Every filter is told each change of state (a call that changes nothing
// tells nobody). A graph without filters, or
// without a rendered stream, accepts every control call and only changes
// state.
//
// The destructor stops the graph and releases the filters.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/media/base_filter.h"
#include "platform/media/capture_graph.h"
#include "platform/media/graph_clock.h"
#include "platform/media/media_device.h"
#include "platform/media/media_result.h"

namespace platform {

class CameraSampleReader;

class FilterGraph {
public:
    FilterGraph();
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // The camera; kMediaInvalidArg for a device that is not one.
    MediaResult AddSourceFilter(const MediaDevice& camera);
    // Keeps a reference to `filter`; kMediaPointer for null.
    MediaResult AddFilter(IBaseFilter* filter);
    // Renders the camera's capture stream into `sink`, a filter of the
    // graph: kMediaCannotConnect when the graph has no camera, the filter is
    // not in the graph or has no video input (IVideoSampleSink).
    MediaResult RenderStream(IBaseFilter* sink);

    MediaResult Run();
    MediaResult Pause();
    MediaResult Stop();
    GraphState State() const { return state_.load(); }

    // Pictures handed to the sink since the graph was made.
    int64_t SamplesDelivered() const { return delivered_.load(); }

private:
    // Tells every filter; the results are not looked at.
    void Notify(GraphState state);
    void CaptureThread(CameraSampleReader* reader);
    void EndCapture();

    mutable std::mutex mutex_;  // building and control, one call at a time
    std::optional<MediaDevice> camera_;
    std::vector<com::ComPtr<IBaseFilter>> filters_;
    com::ComPtr<IVideoSampleSink> sink_;
    std::atomic<GraphState> state_{GraphState::Stopped};
    GraphClock clock_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<CameraSampleReader> reader_;
    std::thread capture_;
    std::atomic<int64_t> delivered_{0};
};

}  // namespace platform
