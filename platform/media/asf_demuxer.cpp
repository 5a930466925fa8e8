#include "platform/media/asf_demuxer.h"

#include <new>

#include "platform/media/av_library.h"
#include "platform/media/read_stream.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform {
namespace {

constexpr AVRational kHundredNanoseconds{1, 10'000'000};
// Reads that return a sample without moving through the data. A few are
// normal (samples the demuxer had queued); a long run means a damaged file
// that would otherwise keep the scan going for ever.
constexpr int kMaxStalls = 1000;

// A demuxer's time stamp taken within the stream's wrap bits as a signed
// number: libavformat may give a time before 0 either as such or wrapped.
int64_t WithinWrapBits(int64_t stamp, int bits) {
    if (bits <= 0 || bits >= 64) return stamp;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t value = static_cast<uint64_t>(stamp) & mask;
    if (value >> (bits - 1)) value |= ~mask;
    return static_cast<int64_t>(value);
}

}  // namespace

std::unique_ptr<AsfDemuxer> AsfDemuxer::Open(ReadStream& stream, MediaResult& result) {
    EnsureMediaLibraries();
    uint64_t position = 0;
    result = stream.Seek(0, kStreamSeekSet, position);
    if (!MediaSucceeded(result)) return nullptr;

    std::unique_ptr<AsfDemuxer> demuxer(new AsfDemuxer());
    demuxer->io_ = MakeReadIo(stream);
    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    context->pb = demuxer->io_.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Times are taken as the file gives them (WithinWrapBits); libavformat
    // would otherwise move a file's whole time line past 2^32 ms when its
    // first samples lie before 0.
    context->correct_ts_overflow = 0;
    // The format is given, never probed: bytes that are not ASF are refused
    // instead of being read as whatever they resemble.
    const int error = avformat_open_input(&context, nullptr, av_find_input_format("asf"), nullptr);
    if (error < 0) {  // avformat_open_input has freed the context
        result = error == AVERROR(ENOMEM) ? kMediaOutOfMemory : kMediaInvalidData;
        return nullptr;
    }
    demuxer->context_.reset(context);
    result = kMediaOk;
    return demuxer;
}

AsfDemuxer::~AsfDemuxer() = default;

int AsfDemuxer::StreamCount() const { return static_cast<int>(context_->nb_streams); }

const AVStream* AsfDemuxer::Stream(int index) const { return context_->streams[index]; }

bool AsfDemuxer::Next(AVPacket* packet, SampleEntry& sample) {
    for (;;) {
        av_packet_unref(packet);
        const int error = av_read_frame(context_.get(), packet);
        if (error < 0 && error != AVERROR(EAGAIN)) return false;
        const int64_t position = avio_tell(context_->pb);
        if (position == lastPosition_) {
            if (++stalls_ > kMaxStalls) return false;
        } else {
            lastPosition_ = position;
            stalls_ = 0;
        }
        if (error < 0) continue;
        if (packet->stream_index < 0 || packet->stream_index >= static_cast<int>(context_->nb_streams)) continue;
        const AVStream* stream = context_->streams[packet->stream_index];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp == AV_NOPTS_VALUE) continue;  // a damaged sample: no place on the time line
        const int64_t time =
            av_rescale_q(WithinWrapBits(stamp, stream->pts_wrap_bits), stream->time_base, kHundredNanoseconds) +
            static_cast<int64_t>(lead_);
        if (time < 0) continue;  // before the time line's start

        sample.streamIndex = packet->stream_index;
        sample.streamNumber = static_cast<uint16_t>(stream->id);
        sample.time = static_cast<uint64_t>(time);
        sample.duration = 0;
        sample.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        sample.size = static_cast<uint32_t>(packet->size);
        sample.position = packet->pos;
        return true;
    }
}

bool AsfDemuxer::SeekBefore(int streamIndex, uint64_t time) {
    const AVStream* stream = context_->streams[streamIndex];
    const int64_t stamp = av_rescale_q(static_cast<int64_t>(time) - static_cast<int64_t>(lead_), kHundredNanoseconds,
                                       stream->time_base);
    lastPosition_ = -1;
    stalls_ = 0;
    return av_seek_frame(context_.get(), streamIndex, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace platform
