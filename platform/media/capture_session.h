#pragma once
// Inside a capture graph, private to the media stand-in: what one run of
// the graph (from leaving the stopped state to Stop) opens and runs.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/asf_output.h"
#include "platform/media/av_handles.h"
#include "platform/media/capture_graph.h"
#include "platform/media/graph_clock.h"
#include "platform/media/wm_profile.h"

namespace platform {

// State the graph shares with its capture threads.
struct CaptureShared {
    GraphClock clock;
    std::atomic<bool> stopping{false};

    mutable std::mutex progressMutex;
    mutable std::condition_variable progressChanged;
    GraphProgress progress;

    void UpdateProgress(const std::function<void(GraphProgress&)>& change);
};

// One source as the session opens it.
struct SourceSetup {
    MediaDevice device;
    std::optional<VideoCapability> format;  // camera format chosen, if any
    int32_t width = 0;
    int32_t height = 0;
    WmStreamConfig stream;  // the profile stream it is encoded into
};

// A device opened for reading, with its decoder.
class InputDevice {
public:
    // Null and `why` set when the device cannot be opened.
    static std::unique_ptr<InputDevice> Open(const SourceSetup& setup, const std::atomic<bool>& stopping,
                                             std::string& why);
    ~InputDevice();
    AVFormatContext* Context() const { return context_.get(); }
    int StreamIndex() const { return streamIndex_; }
    AVCodecContext* Decoder() const { return decoder_.get(); }
    // The device's time base as milliseconds per tick (num/den).
    int64_t TimeBaseNum() const { return timeBaseNum_; }
    int64_t TimeBaseDen() const { return timeBaseDen_; }

private:
    InputContextPtr context_;
    CodecContextPtr decoder_;
    int streamIndex_ = -1;
    int64_t timeBaseNum_ = 1;
    int64_t timeBaseDen_ = 1;
};

// Decodes, converts and encodes one source's data into the output.
class CapturePath {
public:
    CapturePath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder, CaptureShared& shared)
        : input_(std::move(input)), encoder_(std::move(encoder)), shared_(shared) {}
    virtual ~CapturePath() = default;

    AVCodecContext* Encoder() const { return encoder_.get(); }
    void Attach(AsfOutput* output, int streamIndex) {
        output_ = output;
        streamIndex_ = streamIndex;
    }
    // The thread body: reads until the graph stops or the device ends.
    void Pump();

protected:
    // One decoded frame, with the clock read when its packet arrived.
    virtual void OnFrame(AVFrame* frame, const GraphClock::Snapshot& clock) = 0;
    // Drains what is buffered into the encoder, at the end.
    virtual void Drain() = 0;
    virtual void MarkEnded(GraphProgress& progress) = 0;

    // Encodes a frame (null flushes) and writes the packets.
    void Encode(AVFrame* frame);
    // The frame's device time in milliseconds, if it has one.
    std::optional<int64_t> DeviceMs(const AVFrame* frame) const;

    std::unique_ptr<InputDevice> input_;
    CodecContextPtr encoder_;
    CaptureShared& shared_;
    AsfOutput* output_ = nullptr;
    int streamIndex_ = -1;

private:
    void Decode(const AVPacket* packet, const GraphClock::Snapshot& clock);
};

std::unique_ptr<CapturePath> MakeVideoPath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder,
                                           CaptureShared& shared);
std::unique_ptr<CapturePath> MakeAudioPath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder,
                                           CaptureShared& shared);

// One run of the graph: the devices, the encoders, the file and the threads.
class CaptureSession {
public:
    // Opens everything and writes the file's header; null and `why` set on
    // failure (nothing is left open then). Sources in profile stream order.
    static std::unique_ptr<CaptureSession> Open(const std::vector<SourceSetup>& sources, const std::string& path,
                                                CaptureShared& shared, std::string& why);
    // Joins the threads and finishes the file.
    ~CaptureSession();

    void Start();

private:
    explicit CaptureSession(CaptureShared& shared) : shared_(shared) {}

    CaptureShared& shared_;
    std::vector<std::unique_ptr<CapturePath>> paths_;
    std::unique_ptr<AsfOutput> output_;
    std::vector<std::thread> threads_;
};

}  // namespace platform
