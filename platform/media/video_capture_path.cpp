// The camera's path through a capture graph: decode whatever the camera
// delivers (raw pictures or MJPEG), place each picture on the file's time
// line, number it at the profile's frame rate, scale it to the profile's
// size in 4:2:0 and encode it.

#include "platform/media/capture_session.h"
#include "platform/media/frame_scaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace platform {
namespace {

class VideoCapturePath : public CapturePath {
public:
    VideoCapturePath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder, CaptureShared& shared)
        : CapturePath(std::move(input), std::move(encoder), shared) {}

protected:
    void OnFrame(AVFrame* frame, const GraphClock::Snapshot& clock) override;
    void Drain() override { Encode(nullptr); }
    void MarkEnded(GraphProgress& progress) override { progress.videoEnded = true; }

private:
    void CountPaused(const GraphClock::Snapshot& clock, std::optional<int64_t> deviceMs);

    SpanRebaser rebaser_;
    int64_t lastIndex_ = -1;
    FrameScaler scaler_;
    // Device time dropped in the current pause.
    uint64_t pauseEpoch_ = 0;
    std::optional<int64_t> pausedLastMs_;
    int64_t pausedMs_ = 0;
};

void VideoCapturePath::OnFrame(AVFrame* frame, const GraphClock::Snapshot& clock) {
    const std::optional<int64_t> deviceMs = DeviceMs(frame);
    if (!clock.running) {
        CountPaused(clock, deviceMs);
        return;
    }
    const AVCodecContext* encoder = encoder_.get();
    const int64_t ms = rebaser_.Map(clock.epoch, deviceMs, clock.streamMs);
    // The encoder's time base is one frame: a picture arriving before the
    // next frame slot is dropped, a late one leaves a gap.
    const int64_t num = encoder->time_base.num;
    const int64_t den = encoder->time_base.den;
    const int64_t index = (ms * den + 500 * num) / (1000 * num);
    if (index <= lastIndex_) return;
    if (!scaler_.Prepare(frame, encoder->width, encoder->height, AV_PIX_FMT_YUV420P)) return;
    lastIndex_ = index;

    FramePtr picture = MakeFrame();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = encoder->width;
    picture->height = encoder->height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return;
    // Scale straight into the frame the encoder gets; it may keep a
    // reference, so every frame has its own buffer.
    scaler_.Scale(frame, picture->data, picture->linesize);
    picture->pts = index;
    Encode(picture.get());
    shared_.UpdateProgress([ms](GraphProgress& progress) {
        ++progress.videoFrames;
        progress.videoMs = ms;
    });
}

void VideoCapturePath::CountPaused(const GraphClock::Snapshot& clock, std::optional<int64_t> deviceMs) {
    const AVCodecContext* encoder = encoder_.get();
    const int64_t frameMs = 1000 * encoder->time_base.num / encoder->time_base.den;
    if (clock.epoch != pauseEpoch_) {
        pauseEpoch_ = clock.epoch;
        pausedMs_ = 0;
    } else {
        pausedMs_ += deviceMs && pausedLastMs_ ? *deviceMs - *pausedLastMs_ : frameMs;
    }
    pausedLastMs_ = deviceMs;
    shared_.UpdateProgress([this](GraphProgress& progress) {
        progress.pausedDeviceMs = std::max(progress.pausedDeviceMs, pausedMs_);
    });
}

}  // namespace

std::unique_ptr<CapturePath> MakeVideoPath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder,
                                           CaptureShared& shared) {
    return std::make_unique<VideoCapturePath>(std::move(input), std::move(encoder), shared);
}

}  // namespace platform
