// The microphone's path through a capture graph: decode, resample to the
// profile's rate, channels and the encoder's sample format, cut into the
// encoder's frame length and encode. Audio time is the count of samples
// encoded, so the paused spans, whose samples are dropped, leave no gap.

#include "platform/media/capture_session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace platform {
namespace {

// Converted samples collect in fifo_ between device frames and leave it in blocks of exactly
// frameLength_. The resampler is rebuilt whenever the incoming rate, format or channel layout
// changes.
class AudioCapturePath : public CapturePath {
public:
    AudioCapturePath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder, CaptureShared& shared)
        : CapturePath(std::move(input), std::move(encoder), shared) {
        const AVCodecContext* context = encoder_.get();
        // An encoder with a frame_size of 0 accepts any length; 1024 samples are used then.
        frameLength_ = context->frame_size > 0 ? context->frame_size : 1024;
        // The initial room for four frames is only a starting size, since av_audio_fifo_write
        // enlarges the FIFO as needed.
        fifo_.reset(av_audio_fifo_alloc(context->sample_fmt, context->ch_layout.nb_channels, frameLength_ * 4));
        if (!fifo_) throw std::bad_alloc();
    }
    // A custom channel layout can own an allocated channel map, which uninit frees.
    ~AudioCapturePath() override { av_channel_layout_uninit(&sourceLayout_); }

protected:
    void OnFrame(AVFrame* frame, const GraphClock::Snapshot& clock) override;
    void Drain() override;
    void MarkEnded(GraphProgress& progress) override { progress.audioEnded = true; }

private:
    bool EnsureResampler(const AVFrame* frame);
    void Resample(const AVFrame* frame);  // null flushes the resampler
    void EncodeQueued(bool final);
    void CountPaused(const GraphClock::Snapshot& clock, const AVFrame* frame);

    int frameLength_ = 1024;
    AudioFifoPtr fifo_;
    SwrPtr resampler_;
    AVChannelLayout sourceLayout_{};
    int sourceRate_ = 0;
    int sourceFormat_ = -1;
    int64_t samples_ = 0;  // samples encoded so far: the next frame's time
    // These hold the samples dropped during the current pause, identified by the clock's epoch.
    uint64_t pauseEpoch_ = 0;
    int64_t pausedSamples_ = 0;
};

// While paused, frames are counted and then discarded without reaching the FIFO.
void AudioCapturePath::OnFrame(AVFrame* frame, const GraphClock::Snapshot& clock) {
    if (!clock.running) {
        CountPaused(clock, frame);
        return;
    }
    // A frame the resampler cannot be built for is dropped.
    if (!EnsureResampler(frame)) return;
    Resample(frame);
    EncodeQueued(false);
}

void AudioCapturePath::Drain() {
    // Passing null pulls the samples still held inside the resampler into the FIFO.
    // EncodeQueued(true) then pads and encodes the remainder, and Encode(nullptr) flushes the
    // encoder.
    if (resampler_) Resample(nullptr);
    EncodeQueued(true);
    Encode(nullptr);
}

bool AudioCapturePath::EnsureResampler(const AVFrame* frame) {
    AVChannelLayout layout{};
    // A frame without a layout gets the default layout for the decoder's channel count.
    if (frame->ch_layout.nb_channels > 0) {
        av_channel_layout_copy(&layout, &frame->ch_layout);
    } else {
        av_channel_layout_default(&layout, input_->Decoder()->ch_layout.nb_channels);
    }
    // Matching rate, format and layout keep the current resampler, and the temporary layout copy
    // is freed.
    if (resampler_ && frame->sample_rate == sourceRate_ && frame->format == sourceFormat_ &&
        av_channel_layout_compare(&layout, &sourceLayout_) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    const AVCodecContext* encoder = encoder_.get();
    SwrContext* raw = nullptr;
    int error = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&encoder->ch_layout), encoder->sample_fmt, encoder->sample_rate, &layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    SwrPtr resampler(raw);
    if (error >= 0) error = swr_init(resampler.get());
    // The source settings are recorded even when set-up fails; with resampler_ null, the next
    // frame retries anyway.
    av_channel_layout_uninit(&sourceLayout_);
    sourceLayout_ = layout;  // takes over what `layout` holds
    sourceRate_ = frame->sample_rate;
    sourceFormat_ = frame->format;
    resampler_ = error >= 0 ? std::move(resampler) : nullptr;
    return resampler_ != nullptr;
}

void AudioCapturePath::Resample(const AVFrame* frame) {
    const AVCodecContext* encoder = encoder_.get();
    FramePtr converted = MakeFrame();
    converted->format = encoder->sample_fmt;
    converted->sample_rate = encoder->sample_rate;
    if (av_channel_layout_copy(&converted->ch_layout, &encoder->ch_layout) < 0) return;
    // swr_convert_frame allocates converted's buffers itself; on error this chunk of audio is
    // lost.
    if (swr_convert_frame(resampler_.get(), converted.get(), frame) < 0) return;
    if (converted->nb_samples > 0) {
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->extended_data), converted->nb_samples);
    }
}

void AudioCapturePath::EncodeQueued(bool final) {
    const AVCodecContext* encoder = encoder_.get();
    // Example: with frameLength_ 1024 and 2500 samples queued on the final call, three blocks
    // leave: 1024, 1024, then 452 samples plus 572 of silence.
    while (av_audio_fifo_size(fifo_.get()) >= frameLength_ || (final && av_audio_fifo_size(fifo_.get()) > 0)) {
        FramePtr block = MakeFrame();
        block->format = encoder->sample_fmt;
        block->sample_rate = encoder->sample_rate;
        block->nb_samples = frameLength_;
        if (av_channel_layout_copy(&block->ch_layout, &encoder->ch_layout) < 0) return;
        // Returning here leaves the queued samples in the FIFO for a later call.
        if (av_frame_get_buffer(block.get(), 0) < 0) return;
        const int read = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(block->extended_data), frameLength_);
        if (read < frameLength_) {
            // The encoder takes whole frames only: the last one is padded.
            av_samples_set_silence(block->extended_data, read, frameLength_ - read, encoder->ch_layout.nb_channels,
                                   encoder->sample_fmt);
        }
        // pts is the running sample count, so each block starts exactly frameLength_ samples after
        // the previous one, padded tail included.
        block->pts = samples_;
        samples_ += frameLength_;
        Encode(block.get());
        // Example: 47 blocks of 1024 at 48000 Hz are 48128 samples, which is 1002 ms after integer
        // division.
        const int64_t ms = samples_ * 1000 / encoder->sample_rate;
        shared_.UpdateProgress([ms](GraphProgress& progress) { progress.audioMs = ms; });
    }
}

void AudioCapturePath::CountPaused(const GraphClock::Snapshot& clock, const AVFrame* frame) {
    // A new epoch means a new pause, so the count starts over.
    if (clock.epoch != pauseEpoch_) {
        pauseEpoch_ = clock.epoch;
        pausedSamples_ = 0;
    }
    pausedSamples_ += frame->nb_samples;
    // The rate check only guards the division; the samples are still counted.
    if (frame->sample_rate <= 0) return;
    const int64_t ms = pausedSamples_ * 1000 / frame->sample_rate;
    shared_.UpdateProgress([ms](GraphProgress& progress) {
        // The maximum keeps a larger value that another update has already stored.
        progress.pausedDeviceMs = std::max(progress.pausedDeviceMs, ms);
    });
}

}  // namespace

// The only way to create the path, which is otherwise private to this file.
std::unique_ptr<CapturePath> MakeAudioPath(std::unique_ptr<InputDevice> input, CodecContextPtr encoder,
                                           CaptureShared& shared) {
    return std::make_unique<AudioCapturePath>(std::move(input), std::move(encoder), shared);
}

}  // namespace platform
