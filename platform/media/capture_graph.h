#pragma once
// A capture graph: a camera and/or a microphone, each converted and encoded
// into one Windows Media (ASF) file by its writer.
//
// Building (one thread, while the graph is stopped): add the sources and the
// writer, optionally pick the camera's capture format, then connect each
// source to the writer (Connect). A stream connects when the writer's
// profile has a stream of that kind whose encoder opens.
//
// Control (Run, Pause, Stop) is safe from any thread; calls are taken one
// at a time. Leaving the stopped state opens the devices and creates the
// file anew; Stop finishes the file. While paused the devices are still
// read but what they deliver is dropped, and the paused span is left out of
// the file's time line. Each connected source is read by a thread of the
// graph; the graph joins them in Stop and in its destructor.
//
// Video is decoded (raw or MJPEG, whatever the device gives), scaled to the
// profile's size in 4:2:0, encoded and written; audio is decoded, resampled
// to the profile's rate and channels, encoded and written.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/asf_writer.h"
#include "platform/media/media_device.h"
#include "platform/media/media_result.h"

namespace platform {

enum class GraphState { Stopped, Paused, Running };

// What the graph has written since it last left the stopped state.
struct GraphProgress {
    int64_t videoFrames = 0;    // frames encoded
    int64_t videoMs = 0;        // time of the last frame on the file's time line
    int64_t audioMs = 0;        // audio encoded, milliseconds
    int64_t pausedDeviceMs = 0; // device time dropped during the current pause
    bool videoEnded = false;    // the camera stopped delivering (end or error)
    bool audioEnded = false;
};

class CaptureSession;
struct CaptureShared;

class CaptureGraph {
public:
    CaptureGraph();
    // Stops the graph (finishing its file).
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    // Building. The device's kind says whether it is the camera or the
    // microphone; a later source of the same kind replaces the earlier one.
    void AddSourceFilter(const MediaDevice& device, const std::string& name);
    void AddWriter(std::shared_ptr<AsfWriter> writer, const std::string& name);
    const MediaDevice* Source(MediaKind kind) const;

    // The frame sizes the camera offers (empty: no camera, or it does not
    // say), and the choice of one of them with the exact size to capture.
    std::vector<VideoCapability> VideoCapabilities() const;
    MediaResult SetVideoCaptureFormat(const VideoCapability& capability, int32_t width, int32_t height);
    // The capability chosen, if any (the camera's default format otherwise).
    std::optional<VideoCapability> VideoCaptureFormat() const;

    // Connects the source of the kind to the writer. kMediaCannotConnect
    // when there is no such source, no writer, no stream of that kind in
    // the writer's profile, an unknown device format, or when its encoder
    // does not open.
    MediaResult Connect(MediaKind kind);
    bool IsConnected(MediaKind kind) const;

    // Control, any thread. Results: kMediaOk, or the failure to open a
    // device or the file (the graph then stays stopped).
    MediaResult Run();
    MediaResult Pause();
    MediaResult Stop();
    GraphState State() const;

    GraphProgress Progress() const;
    // Waits (real time, at most timeoutMs) until `done` holds for the
    // progress; true when it did.
    bool WaitForProgress(const std::function<bool(const GraphProgress&)>& done, uint32_t timeoutMs) const;

private:
    MediaResult Leave(bool running);

    mutable std::mutex mutex_;  // building and control, one call at a time
    std::optional<MediaDevice> video_;
    std::optional<MediaDevice> audio_;
    std::optional<VideoCapability> videoFormat_;
    int32_t videoFormatWidth_ = 0;
    int32_t videoFormatHeight_ = 0;
    std::shared_ptr<AsfWriter> writer_;
    bool videoConnected_ = false;
    bool audioConnected_ = false;
    std::atomic<GraphState> state_{GraphState::Stopped};  // written under mutex_
    std::unique_ptr<CaptureShared> shared_;
    std::unique_ptr<CaptureSession> session_;
};

}  // namespace platform
