/*
 * Defines the deleters behind the handle types, each calling the matching FFmpeg release function.
 * It also provides allocation helpers that turn FFmpeg's null result into std::bad_alloc, and a
 * wrapper around av_strerror.
 */
#include "platform/media/av_handles.h"

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

void InputContextDeleter::operator()(AVFormatContext* context) const { avformat_close_input(&context); }

void OutputContextDeleter::operator()(AVFormatContext* context) const {
    // Under custom I/O or with a format that writes no file, pb belongs to someone else
    // (AsfOutput's io_) and must not be closed here.
    if (context->pb && !(context->flags & AVFMT_FLAG_CUSTOM_IO) && !(context->oformat->flags & AVFMT_NOFILE)) {
        avio_closep(&context->pb);
    }
    avformat_free_context(context);
}

void CodecContextDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void SwsDeleter::operator()(SwsContext* context) const { sws_freeContext(context); }
void SwrDeleter::operator()(SwrContext* context) const { swr_free(&context); }
void AudioFifoDeleter::operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }

FramePtr MakeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr MakePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

std::string AvErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace platform
