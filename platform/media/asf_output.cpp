/*
 * Wraps an FFmpeg ASF muxer that writes through a descriptor of its own. Make allocates the format
 * context with custom I/O, and the Create overloads attach either a path or an already open
 * descriptor. Streams are added first. Begin then opens a named file if needed, installs a write
 * I/O context and writes the header. WritePacket rescales each packet and enforces rising times
 * per stream, and Finish writes the trailer and closes the file. timeBases_ and lastTimes_ gain
 * one entry per successfully configured stream, and failure_ holds only the first write failure,
 * which stops every later packet.
 */
#include "platform/media/asf_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/base/debug_output.h"
#include "platform/media/av_library.h"
#include "platform/media/wm_stream_parameters.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform {

// The library set-up runs first so that messages from the muxer allocation already go to the debug
// output.
std::unique_ptr<AsfOutput> AsfOutput::Make(std::string& why) {
    EnsureMediaLibraries();
    AVFormatContext* raw = nullptr;
    const int error = avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr);
    if (error < 0 || !raw) {
        why = "no ASF muxer: " + AvErrorText(error);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<AsfOutput> output(new AsfOutput());
    // From here context_ owns the muxer; because of the custom I/O flag set next, its deleter
    // frees the context without closing pb, which io_ owns.
    output->context_.reset(raw);
    // The muxer writes through our descriptor; it must neither open nor
    // close a file of its own.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    return output;
}

std::unique_ptr<AsfOutput> AsfOutput::Create(const std::string& path, std::string& why) {
    std::unique_ptr<AsfOutput> output = Make(why);
    // Only the path is kept; the file is not touched until Begin opens it.
    if (output) output->path_ = path;
    return output;
}

std::unique_ptr<AsfOutput> AsfOutput::Create(FileDescriptor file, std::string& why) {
    // An invalid descriptor is refused before any muxer is allocated.
    if (!file.Valid()) {
        why = "no file to write";
        return nullptr;
    }
    std::unique_ptr<AsfOutput> output = Make(why);
    if (output) output->file_ = std::move(file);
    return output;
}

AsfOutput::~AsfOutput() { Finish(); }

bool AsfOutput::WantsGlobalHeader() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

// stream->time_base is only a request that the muxer may replace when the header is written, so
// the encoder's base is also kept in timeBases_; WritePacket rescales from that record to whatever
// the stream holds at the time.
int AsfOutput::AddStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    if (!stream) throw std::bad_alloc();
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) throw std::bad_alloc();
    stream->time_base = encoder->time_base;
    timeBases_.push_back({encoder->time_base.num, encoder->time_base.den});
    // Starting at the lowest int64 value lets a stream's first packet pass the rising-time check
    // whatever its time.
    lastTimes_.push_back(std::numeric_limits<int64_t>::min());
    return stream->index;
}

int AsfOutput::AddMillisecondStream(const WmStreamConfig& config, const AVCodecContext* encoder) {
    if (encoder) {
        const int index = AddStream(encoder);
        // Both the record and the stream are switched to milliseconds after AddStream set them to
        // the encoder's base, so the caller's packets are read as milliseconds.
        timeBases_[static_cast<size_t>(index)] = TimeBase{1, 1000};
        context_->streams[index]->time_base = AVRational{1, 1000};
        return index;
    }
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    if (!stream) throw std::bad_alloc();
    // Returning before the push_back leaves timeBases_ one entry short of nb_streams, and that
    // mismatch is what Begin checks.
    if (!FillCodecParameters(config, stream->codecpar)) {
        // A stream once added cannot be taken out again; this one is never
        // begun, as Begin refuses a stream without a codec.
        return -1;
    }
    stream->time_base = AVRational{1, 1000};
    timeBases_.push_back({1, 1000});
    lastTimes_.push_back(std::numeric_limits<int64_t>::min());
    return stream->index;
}

bool AsfOutput::Begin(std::string& why) {
    std::lock_guard lock(mutex_);
    AVFormatContext* context = context_.get();
    if (timeBases_.size() != context->nb_streams) {
        why = "a stream has no audio or video format";
        return false;
    }
    if (!file_.Valid()) {
        // O_TRUNC replaces an existing file; O_CLOEXEC keeps the descriptor out of child
        // processes; 0666 is reduced by the process umask.
        file_ = FileDescriptor(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!file_.Valid()) {
            why = "cannot create " + path_ + ": " + std::strerror(errno);
            return false;
        }
    }
    // io_ must outlive every use through context->pb; Finish clears pb before it resets io_.
    io_ = MakeWriteIo(file_.Get());
    context->pb = io_.get();
    const int error = avformat_write_header(context, nullptr);
    // The I/O error is checked first so that a failed file write is reported with the system's
    // error; the muxer's own code is recorded only when the I/O context holds none.
    if (!NoteIoError("writing the header") && error < 0) NoteFailure("writing the header failed: " + AvErrorText(error));
    // A muxer whose header was made keeps state that only its trailer frees,
    // also when the header's bytes did not reach the file.
    begun_ = error >= 0;
    if (failure_.empty()) return true;
    why = failure_;
    return false;
}

bool AsfOutput::WritePacket(AVPacket* packet, int streamIndex) {
    std::lock_guard lock(mutex_);
    // After a write failure the packet is refused without being counted as a drop.
    if (!failure_.empty()) return false;
    // An index of -1 (a stream that AddMillisecondStream could not configure) or one past the
    // streams counts as a drop, as do packets before Begin or after Finish.
    if (!begun_ || finished_ || streamIndex < 0 || static_cast<size_t>(streamIndex) >= timeBases_.size()) {
        ++dropped_;
        return false;
    }
    const AVStream* stream = context_->streams[streamIndex];
    const TimeBase from = timeBases_[static_cast<size_t>(streamIndex)];
    // Example: an encoder base of 1/25 and a pts of 50 become 2000 in a 1/1000 stream base.
    av_packet_rescale_ts(packet, AVRational{from.num, from.den}, stream->time_base);
    packet->stream_index = streamIndex;
    int64_t& last = lastTimes_[static_cast<size_t>(streamIndex)];
    if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
    // Times must rise strictly: with a last time of 2000, a packet at 2000 is dropped as well as
    // one at 1999.
    if (packet->dts == AV_NOPTS_VALUE || packet->dts <= last) {
        ++dropped_;
        return false;
    }
    // This is kept because packet->dts is not readable after the call.
    const int64_t time = packet->dts;
    // The muxer takes the packet's reference and leaves it blank.
    const int error = av_interleaved_write_frame(context_.get(), packet);
    // A failed file write becomes the write failure and is not counted in dropped_.
    if (NoteIoError("writing the data")) return false;
    if (error < 0) {
        DebugOutput("media: ASF packet refused: " + AvErrorText(error));
        ++dropped_;
        return false;
    }
    // The last time only advances on success, so a refused packet does not raise the bar for the
    // next one.
    last = time;
    return true;
}

bool AsfOutput::Flush() {
    std::lock_guard lock(mutex_);
    if (begun_ && !finished_ && failure_.empty()) {
        // This pushes the I/O buffer's bytes through WriteToDescriptor to the file.
        avio_flush(context_->pb);
        NoteIoError("writing the data");
    }
    return failure_.empty();
}

bool AsfOutput::Finish() {
    std::lock_guard lock(mutex_);
    // A repeated call, including the destructor's, returns the result of the first call.
    if (finished_) return failure_.empty();
    finished_ = true;
    if (begun_) {
        // Also after a failed write: the trailer frees the muxer's index.
        const int error = av_write_trailer(context_.get());
        avio_flush(context_->pb);
        if (!NoteIoError("writing the end of the file") && error < 0) {
            NoteFailure("writing the end of the file failed: " + AvErrorText(error));
        }
    }
    // pb is cleared before io_ is freed so the context never points at freed I/O. The file is
    // closed only after io_.reset(), because that reset flushes the buffer into the descriptor.
    context_->pb = nullptr;
    io_.reset();
    if (file_.Valid() && !file_.Close()) NoteFailure(std::string("closing the file failed: ") + std::strerror(errno));
    if (!failure_.empty()) DebugOutput("media: ASF file not written: " + failure_);
    return failure_.empty();
}

bool AsfOutput::NoteIoError(const char* what) {
    // No pb (before Begin or after Finish) means there is no error to note; otherwise a negative
    // pb->error is FFmpeg's error code.
    if (!context_->pb || context_->pb->error >= 0) return false;
    NoteFailure(std::string(what) + " failed: " + AvErrorText(context_->pb->error));
    return true;
}

void AsfOutput::NoteFailure(const std::string& failure) {
    if (failure_.empty()) failure_ = failure;
}

std::string AsfOutput::WriteFailure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

uint64_t AsfOutput::DroppedPackets() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace platform
