#include "platform/media/asf_output.h"

#include "platform/base/debug_output.h"
#include "platform/media/av_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform {

std::unique_ptr<AsfOutput> AsfOutput::Create(const std::string& path, std::string& why) {
    EnsureMediaLibraries();
    AVFormatContext* raw = nullptr;
    const int error = avformat_alloc_output_context2(&raw, nullptr, "asf", path.c_str());
    if (error < 0 || !raw) {
        why = "no ASF muxer: " + AvErrorText(error);
        return nullptr;
    }
    std::unique_ptr<AsfOutput> output(new AsfOutput());
    output->context_.reset(raw);
    return output;
}

AsfOutput::~AsfOutput() { Finish(); }

bool AsfOutput::WantsGlobalHeader() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

int AsfOutput::AddStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    if (!stream) throw std::bad_alloc();
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) throw std::bad_alloc();
    stream->time_base = encoder->time_base;
    encoders_.push_back(encoder);
    return stream->index;
}

bool AsfOutput::Begin(std::string& why) {
    std::lock_guard lock(mutex_);
    AVFormatContext* context = context_.get();
    int error = avio_open(&context->pb, context->url, AVIO_FLAG_WRITE);
    if (error < 0) {
        why = std::string("cannot create ") + context->url + ": " + AvErrorText(error);
        return false;
    }
    error = avformat_write_header(context, nullptr);
    if (error < 0) {
        why = "cannot write the ASF header: " + AvErrorText(error);
        return false;
    }
    begun_ = true;
    return true;
}

bool AsfOutput::WritePacket(AVPacket* packet, int streamIndex) {
    std::lock_guard lock(mutex_);
    if (!begun_ || finished_) return false;
    const AVStream* stream = context_->streams[streamIndex];
    av_packet_rescale_ts(packet, encoders_[streamIndex]->time_base, stream->time_base);
    packet->stream_index = streamIndex;
    const int error = av_interleaved_write_frame(context_.get(), packet);
    if (error < 0) {
        DebugOutput("media: ASF packet refused: " + AvErrorText(error));
        return false;
    }
    return true;
}

bool AsfOutput::Finish() {
    std::lock_guard lock(mutex_);
    if (finished_) return true;
    finished_ = true;
    bool ok = true;
    if (begun_) {
        const int error = av_write_trailer(context_.get());
        if (error < 0) {
            DebugOutput("media: ASF trailer not written: " + AvErrorText(error));
            ok = false;
        }
    }
    if (context_->pb) avio_closep(&context_->pb);
    return ok;
}

}  // namespace platform
