/*
 * Decodes one demuxed Windows Media video stream with libavcodec. Open turns the stream's config
 * into codec parameters, finds a decoder and opens it; Decode then sends each packet and collects
 * every picture that is ready after it. A null packet drains what the decoder holds and then
 * flushes it, so decoding can start again from a new place.
 */
#include "platform/media/video_decoder.h"

#include <new>

#include "platform/media/av_library.h"
#include "platform/media/wm_stream_parameters.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform {
namespace {

struct ParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};

}  // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const WmStreamConfig& config, MediaResult& result) {
    EnsureMediaLibraries();
    // Set before every early return, so each null result reports a missing codec; allocation
    // failures throw instead.
    result = kMediaVideoCodecNotInstalled;
    std::unique_ptr<AVCodecParameters, ParametersFree> parameters(avcodec_parameters_alloc());
    if (!parameters) throw std::bad_alloc();
    if (config.streamType != WmMajorType::Video || !FillCodecParameters(config, parameters.get())) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return nullptr;
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    decoder->context_.reset(avcodec_alloc_context3(codec));
    if (!decoder->context_) throw std::bad_alloc();
    if (avcodec_parameters_to_context(decoder->context_.get(), parameters.get()) < 0) throw std::bad_alloc();
    // One thread: pictures come out with the packet that made them.
    decoder->context_->thread_count = 1;
    if (avcodec_open2(decoder->context_.get(), codec, nullptr) < 0) return nullptr;
    result = kMediaOk;
    return decoder;
}

VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Reset() { avcodec_flush_buffers(context_.get()); }

void VideoDecoder::Decode(const AVPacket* packet, std::vector<FramePtr>& pictures) {
    // A refused packet gives no pictures, but a null packet goes on to collect what the decoder
    // still holds.
    if (avcodec_send_packet(context_.get(), packet) < 0 && packet) return;
    for (;;) {
        FramePtr picture = MakeFrame();
        // Needing more input and the end of the stream both stop the loop, and the unused frame is
        // dropped.
        if (avcodec_receive_frame(context_.get(), picture.get()) < 0) break;
        pictures.push_back(std::move(picture));
    }
    // After draining, the decoder takes packets again only once flushed.
    if (!packet) Reset();
}

}  // namespace platform
