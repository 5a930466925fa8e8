/*
 * Builds one input per profile stream and writes their samples into an ASF file through AsfOutput.
 * BeginWriting opens an encoder for each input that takes pictures, then registers every input as
 * a millisecond stream before the header is written. Each later sample either passes straight
 * through as a packet or goes to the encoder, whose packets WriteEncoded retimes from the picture
 * numbers Encode handed out. EndWriting drains the encoders before finishing the output, and keeps
 * the output's drop count and failure text so both stay readable after output_ is gone.
 */
#include "platform/media/wm_writer.h"

#include <deque>
#include <limits>
#include <utility>

#include "platform/base/debug_output.h"
#include "platform/media/asf_output.h"
#include "platform/media/frame_scaler.h"
#include "platform/media/media_encoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform {
namespace {

// Callers give times in 100-ns units and the file keeps milliseconds: 10,000 units make 1 ms.
constexpr uint64_t kUnitsPerMs = 10'000;

// Times round down, so 10,000 and 19,999 units both give 1 ms.
int64_t ToMs(uint64_t time) { return static_cast<int64_t>(time / kUnitsPerMs); }
// Durations round up: 15,000 units (1.5 ms) give 2 ms, any nonzero duration lasts at least 1 ms,
// and 0 stays 0.
int64_t DurationMs(uint64_t duration) { return static_cast<int64_t>((duration + kUnitsPerMs - 1) / kUnitsPerMs); }

}  // namespace

// Per-input state: its profile stream, how it takes samples, and the output stream index from
// AddMillisecondStream (-1 until BeginWriting).
struct WmWriter::Input {
    WmStreamConfig config;
    bool compressed = true;
    int streamIndex = -1;
    // Encoding inputs: the encoder numbers pictures; each number's time.
    CodecContextPtr encoder;
    FrameScaler scaler;
    int64_t nextPicture = 0;
    // Encode appends pairs in rising number order and WriteEncoded consumes them from the front.
    std::deque<std::pair<int64_t, int64_t>> pictureTimes;  // number, ms
    // Starts at the lowest value so that the first picture, even at 0 ms, passes the rising-time
    // check.
    int64_t lastPictureMs = std::numeric_limits<int64_t>::min();
};

WmWriter::WmWriter() = default;

// Ends writing on destruction so that pictures the encoder still holds and the trailer reach the
// file.
WmWriter::~WmWriter() { EndWriting(); }

MediaResult WmWriter::SetProfile(const WmProfile& profile) {
    if (output_) return kMediaWrongState;
    if (profile.streams.empty()) return kMediaInvalidArg;
    // The new inputs are built aside and moved in only when every stream passes, so a rejected
    // profile leaves the earlier inputs as they were.
    std::vector<Input> inputs;
    for (const WmStreamConfig& stream : profile.streams) {
        const bool video = stream.streamType == WmMajorType::Video && stream.mediaType.Video();
        const bool audio = stream.streamType == WmMajorType::Audio && stream.mediaType.Wave();
        if (!video && !audio) return kMediaInvalidArg;
        Input input;
        input.config = stream;
        // Video defaults to decoded pictures, audio to compressed samples.
        input.compressed = !video;
        inputs.push_back(std::move(input));
    }
    inputs_ = std::move(inputs);
    return kMediaOk;
}

uint32_t WmWriter::InputCount() const { return static_cast<uint32_t>(inputs_.size()); }

MediaResult WmWriter::SetInputCompressed(uint32_t input, bool compressed) {
    if (output_) return kMediaWrongState;
    if (input >= inputs_.size()) return kMediaInvalidArg;
    if (!compressed && inputs_[input].config.streamType != WmMajorType::Video) return kMediaInvalidArg;
    inputs_[input].compressed = compressed;
    return kMediaOk;
}

MediaResult WmWriter::SetOutput(FileDescriptor file) {
    if (output_) return kMediaWrongState;
    if (!file.Valid()) return kMediaInvalidArg;
    file_ = std::move(file);
    return kMediaOk;
}

MediaResult WmWriter::BeginWriting() {
    if (output_ || inputs_.empty() || !file_.Valid()) return kMediaWrongState;
    // Clears the last run's failure so that WriteFailure reports only this one.
    failure_.clear();
    std::string why;
    std::unique_ptr<AsfOutput> output = AsfOutput::Create(std::move(file_), why);
    if (!output) {
        DebugOutput("media: " + why);
        return kMediaFail;
    }
    // Encoders, picture numbers and times are reset on every begin, so each run numbers its
    // pictures from 0.
    for (Input& input : inputs_) {
        input.encoder.reset();
        if (!input.compressed) {
            input.encoder = OpenStreamEncoder(input.config, output->WantsGlobalHeader(), why);
            if (!input.encoder) {
                DebugOutput("media: " + why);
                return kMediaFail;
            }
        }
        // A compressed input registers with a null encoder; an encoding one passes its encoder,
        // which must already be open.
        input.streamIndex = output->AddMillisecondStream(input.config, input.encoder.get());
        input.nextPicture = 0;
        input.pictureTimes.clear();
        input.lastPictureMs = std::numeric_limits<int64_t>::min();
    }
    // On a header failure output_ stays null: the half-begun output is destroyed and its failure
    // text is kept for WriteFailure.
    if (!output->Begin(why)) {
        DebugOutput("media: " + why);
        failure_ = output->WriteFailure();
        return kMediaFail;
    }
    droppedPictures_ = 0;
    output_ = std::move(output);
    return kMediaOk;
}

MediaResult WmWriter::WriteStreamSample(uint16_t streamNumber, uint64_t time, uint64_t duration, uint32_t flags,
                                        const WmSample& sample) {
    if (!output_) return kMediaWrongState;
    for (Input& input : inputs_) {
        // The first input with that number is used, and the sample passes through even when that
        // input encodes.
        if (input.config.streamNumber == streamNumber) return WritePassThrough(input, time, duration, flags, sample);
    }
    return kMediaInvalidArg;
}

MediaResult WmWriter::WriteSample(uint32_t input, uint64_t time, uint32_t flags, const WmSample& sample) {
    if (!output_) return kMediaWrongState;
    if (input >= inputs_.size()) return kMediaInvalidArg;
    Input& target = inputs_[input];
    if (target.encoder) return Encode(target, time, sample);
    // Passing through with duration 0 writes the packet with a duration of 0 ms.
    return WritePassThrough(target, time, 0, flags, sample);
}

MediaResult WmWriter::WritePassThrough(Input& input, uint64_t time, uint64_t duration, uint32_t flags,
                                       const WmSample& sample) {
    if (sample.IsDecoded() || !sample.Packet()) return kMediaInvalidArg;
    PacketPtr packet = MakePacket();
    // The packet is a new reference to the sample's data, so pts, dts, duration and flags are set
    // on it and not on the caller's packet.
    if (av_packet_ref(packet.get(), sample.Packet()) < 0) return kMediaOutOfMemory;
    // A sample at 2,345,678 units is stamped 234 ms.
    packet->pts = packet->dts = ToMs(time);
    packet->duration = DurationMs(duration);
    // Only the clean-point flag is carried; every other flag of the sample and its packet is
    // replaced.
    packet->flags = (flags & kWmSampleCleanPoint) ? AV_PKT_FLAG_KEY : 0;
    return output_->WritePacket(packet.get(), input.streamIndex) ? kMediaOk : kMediaFail;
}

MediaResult WmWriter::Encode(Input& input, uint64_t time, const WmSample& sample) {
    const AVFrame* picture = sample.Frame();
    if (!picture) return kMediaInvalidArg;
    const int64_t ms = ToMs(time);
    // A picture that could not be written must not reach the encoder either:
    // the pictures after it would be predicted from one the file lacks.
    if (ms <= input.lastPictureMs) {
        // Pictures at 10,000 and 19,999 units both give 1 ms, so the second one is counted as
        // dropped here.
        ++droppedPictures_;
        return kMediaFail;
    }
    AVCodecContext* encoder = input.encoder.get();
    FramePtr frame = MakeFrame();
    // A picture already in the encoder's size and pixel format is referenced as it is; any other
    // one is scaled into a new buffer.
    if (picture->width == encoder->width && picture->height == encoder->height &&
        picture->format == encoder->pix_fmt) {
        if (av_frame_ref(frame.get(), picture) < 0) return kMediaOutOfMemory;
    } else {
        // A picture the scaler cannot convert is rejected without counting as a drop.
        if (!input.scaler.Prepare(picture, encoder->width, encoder->height, encoder->pix_fmt)) return kMediaInvalidArg;
        frame->format = encoder->pix_fmt;
        frame->width = encoder->width;
        frame->height = encoder->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return kMediaOutOfMemory;
        input.scaler.Scale(picture, frame->data, frame->linesize);
    }
    // The encoder sees the numbers 0, 1, 2, ... and not times; pictureTimes maps each number back
    // to its ms.
    frame->pts = input.nextPicture++;
    // Clears any picture type left from decoding, so the encoder picks the key frames.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(encoder, frame.get()) < 0) return kMediaFail;
    // The time is recorded, and lastPictureMs advanced, only once the encoder took the picture, so
    // a refused picture does not block a later one at the same ms.
    input.pictureTimes.emplace_back(frame->pts, ms);
    input.lastPictureMs = ms;
    return WriteEncoded(input) ? kMediaOk : kMediaFail;
}

bool WmWriter::WriteEncoded(Input& input) {
    AVCodecContext* encoder = input.encoder.get();
    // Each picture lasts a frame time: the file's duration then covers the
    // last one.
    const int64_t frameTime = std::max<int64_t>(0, input.config.mediaType.Video()->avgTimePerFrame);
    // An avgTimePerFrame of 333,667 units gives 34 ms; 0 or a negative value gives 1 ms.
    const int64_t frameMs = std::max<int64_t>(1, DurationMs(static_cast<uint64_t>(frameTime)));
    bool allWritten = true;
    PacketPtr packet = MakePacket();
    while (avcodec_receive_packet(encoder, packet.get()) == 0) {
        // The encoder numbers pictures; the file times them as they came.
        while (!input.pictureTimes.empty() && input.pictureTimes.front().first < packet->pts) {
            // Numbers whose packets never came are discarded: with times queued for 3, 4 and 5 and
            // a packet numbered 5, the pairs for 3 and 4 are popped.
            input.pictureTimes.pop_front();
        }
        // A packet whose number has no recorded time is discarded and reported as not written.
        if (input.pictureTimes.empty() || input.pictureTimes.front().first != packet->pts) {
            allWritten = false;
            av_packet_unref(packet.get());
            continue;
        }
        packet->pts = packet->dts = input.pictureTimes.front().second;
        packet->duration = frameMs;
        input.pictureTimes.pop_front();
        // After a failed write the loop keeps draining, so the encoder holds no packet back.
        if (!output_->WritePacket(packet.get(), input.streamIndex)) allWritten = false;
        av_packet_unref(packet.get());
    }
    return allWritten;
}

MediaResult WmWriter::Flush() {
    if (!output_) return kMediaWrongState;
    return output_->Flush() ? kMediaOk : kMediaFail;
}

MediaResult WmWriter::EndWriting() {
    // When nothing is being written, failure_ and the drop count from the last run stay as they
    // are.
    if (!output_) return kMediaOk;
    for (Input& input : inputs_) {
        if (!input.encoder) continue;
        // A null frame starts the encoder's drain, so its remaining packets are written before the
        // trailer; only Finish decides what this returns.
        if (avcodec_send_frame(input.encoder.get(), nullptr) == 0) WriteEncoded(input);
        input.encoder.reset();
    }
    const bool finished = output_->Finish();
    // The drops and failure text are taken before the output is destroyed, so both survive
    // EndWriting.
    droppedPictures_ += output_->DroppedPackets();
    failure_ = output_->WriteFailure();
    output_.reset();
    return finished ? kMediaOk : kMediaFail;
}

// While writing, the live output's failure; after EndWriting or a failed begin, the copy kept in
// failure_.
std::string WmWriter::WriteFailure() const { return output_ ? output_->WriteFailure() : failure_; }

uint64_t WmWriter::DroppedSamples() const {
    // After EndWriting the output's count is already part of droppedPictures_.
    return droppedPictures_ + (output_ ? output_->DroppedPackets() : 0);
}

}  // namespace platform
