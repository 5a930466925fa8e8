/*
 * Pulls decoded camera pictures one at a time. Next alternates between taking a frame from the
 * decoder and feeding it the device's packets, and Convert turns each frame into tightly packed
 * BGR24 in pixels_. The returned VideoSample points into pixels_, so it stays valid only until the
 * next call, which may resize and overwrite the buffer. Once the device ends, the decoder is
 * flushed, and Next returns false after its last frame.
 */
#include "platform/media/camera_sample_reader.h"

#include "platform/base/tick.h"
#include "platform/media/capture_session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace platform {

std::unique_ptr<CameraSampleReader> CameraSampleReader::Open(const MediaDevice& camera,
                                                             const std::atomic<bool>& stopping, std::string& why) {
    SourceSetup setup;
    setup.device = camera;
    std::unique_ptr<InputDevice> input = InputDevice::Open(setup, stopping, why);
    if (!input) return nullptr;
    return std::unique_ptr<CameraSampleReader>(new CameraSampleReader(std::move(input), stopping));
}

CameraSampleReader::CameraSampleReader(std::unique_ptr<InputDevice> input, const std::atomic<bool>& stopping)
    : input_(std::move(input)), stopping_(stopping), packet_(MakePacket()), frame_(MakeFrame()) {}

CameraSampleReader::~CameraSampleReader() = default;

bool CameraSampleReader::Next(VideoSample& sample) {
    AVCodecContext* decoder = input_->Decoder();
    for (;;) {
        const int received = avcodec_receive_frame(decoder, frame_.get());
        if (received == 0) {
            const bool converted = Convert(frame_.get());
            av_frame_unref(frame_.get());
            if (!converted) continue;
            // The stride is exactly three bytes per pixel with no row padding; timeMs is left at
            // 0.
            sample = VideoSample{pixels_.data(), sourceWidth_, sourceHeight_, sourceWidth_ * 3, 0};
            return true;
        }
        // Any decoder result other than EAGAIN, including AVERROR_EOF after the flush, ends the
        // sequence; so does a stop request, checked before each device read.
        if (received != AVERROR(EAGAIN) || drained_ || stopping_.load()) return false;

        const int read = av_read_frame(input_->Context(), packet_.get());
        // EAGAIN from the device means no packet yet; the 5 ms sleep keeps the loop from spinning.
        if (read == AVERROR(EAGAIN)) {
            SleepMs(5);
            continue;
        }
        if (read < 0) {
            // The device ended: what the decoder still holds comes out first.
            drained_ = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        // Packets of other streams are dropped; each packet is unreferenced so packet_ can be
        // reused.
        if (packet_->stream_index == input_->StreamIndex()) avcodec_send_packet(decoder, packet_.get());
        av_packet_unref(packet_.get());
    }
}

bool CameraSampleReader::Convert(const AVFrame* frame) {
    if (frame->width <= 0 || frame->height <= 0) return false;
    if (!scaler_.Prepare(frame, frame->width, frame->height, AV_PIX_FMT_BGR24)) return false;
    sourceWidth_ = frame->width;
    sourceHeight_ = frame->height;
    // The buffer follows each frame's size, so a change of camera resolution only resizes it.
    pixels_.resize(static_cast<size_t>(sourceWidth_) * static_cast<size_t>(sourceHeight_) * 3);
    uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {sourceWidth_ * 3, 0, 0, 0};
    scaler_.Scale(frame, planes, strides);
    return true;
}

}  // namespace platform
