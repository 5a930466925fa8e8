/*
 * Reads an ASF file sample by sample in file order, as compressed packets or, for video, as
 * decoded pictures, within a time range. Opening scans the whole file once into a SampleTable and
 * builds the profile from the demuxer's stream headers; a second reader may take that scan from an
 * open one instead. GetNextSample plans each stream's start, walks the table with a cursor, reads
 * each wanted entry through ExactSampleReader, queues decoded pictures and drains the decoders at
 * the end. Calls go Open, then stream settings and SetRange, then GetNextSample until
 * kMediaNoMoreSamples.
 */
#include "platform/media/wm_sync_reader.h"

#include <algorithm>
#include <optional>

#include "platform/media/asf_demuxer.h"
#include "platform/media/asf_header_attributes.h"
#include "platform/media/asf_header_duration.h"
#include "platform/media/exact_sample_reader.h"
#include "platform/media/media_device.h"
#include "platform/media/video_decoder.h"
#include "platform/media/wm_stream_parameters.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace platform {
namespace {

// The time lead of a scan: the demuxer's times are signed 32-bit numbers of
// milliseconds, so every sample lies at or after 0 with it.
constexpr uint64_t kScanLead = (uint64_t{1} << 31) * 10'000;

// The header's duration on the time line that `lead` moved, or nothing when
// it does not reach past the time line's start.
std::optional<uint64_t> DurationOnTimeLine(std::optional<int64_t> header, uint64_t lead) {
    if (!header) return std::nullopt;
    const auto moved = static_cast<int64_t>(lead);
    // A duration the lead cannot lift above 0 counts as absent, and a sum past INT64_MAX stops
    // there; 50,000,000 with a lead of 10,000,000 gives 60,000,000.
    if (*header <= -moved) return std::nullopt;
    if (*header > INT64_MAX - moved) return static_cast<uint64_t>(INT64_MAX);
    return static_cast<uint64_t>(*header + moved);
}

}  // namespace

// One per demuxer stream in index order, so a table entry's streamIndex indexes streams_ directly;
// streams the profile left out keep profileIndex -1 and are never delivered.
struct WmSyncReader::StreamState {
    int index = -1;              // demuxer stream index
    int profileIndex = -1;       // -1: not a stream of the profile
    uint16_t number = 0;
    WmMajorType type = WmMajorType::Script;
    bool selected = true;
    bool compressed = true;
    std::unique_ptr<VideoDecoder> decoder;  // since decoded delivery was first asked for
    // For decoded video readFrom is the key frame before deliverFrom, so the decoder can rebuild
    // the first delivered picture; for every other stream the two are equal.
    size_t readFrom = SampleTable::kNone;   // first entry of the range to read
    size_t deliverFrom = SampleTable::kNone;
};

WmSyncReader::WmSyncReader() = default;
WmSyncReader::~WmSyncReader() = default;

MediaResult WmSyncReader::OpenStream(std::unique_ptr<ReadStream> stream) { return Open(std::move(stream), nullptr); }

MediaResult WmSyncReader::OpenStreamScanned(std::unique_ptr<ReadStream> stream, const WmSyncReader& scanned) {
    // A reader cannot take its own scan: Open closes this reader first, which would clear it.
    if (&scanned == this || !scanned.IsOpen()) return kMediaUnexpected;
    return Open(std::move(stream), &scanned);
}

MediaResult WmSyncReader::Open(std::unique_ptr<ReadStream> stream, const WmSyncReader* scanned) {
    Close();
    if (!stream) return kMediaPointer;
    // Read before the demuxer takes the stream: it keeps its own position.
    const std::optional<int64_t> headerDuration = scanned ? std::nullopt : ReadAsfHeaderDuration(*stream);
    std::vector<WmAttribute> attributes;
    if (!scanned) attributes = ReadAsfHeaderAttributes(*stream);
    MediaResult result = kMediaOk;
    // The demuxer gets the stream by reference; moving the unique_ptr into stream_ below keeps the
    // object at its address, so that reference stays valid.
    std::unique_ptr<AsfDemuxer> demuxer = AsfDemuxer::Open(*stream, result);
    if (!demuxer) return result;

    // Scan reads every packet through packet_, so it must exist first.
    packet_ = MakePacket();
    if (scanned) {
        TakeScan(*scanned);
    } else {
        Scan(*demuxer);
        // The header's duration wins when it reaches past the time line's start; otherwise the
        // table's end is used.
        duration_ = DurationOnTimeLine(headerDuration, lead_).value_or(table_.End());
        attributes_ = std::move(attributes);
    }
    // The reading demuxer gets the scan's lead, so its times match the table's, also when the scan
    // came from another reader.
    demuxer->SetTimeLead(lead_);
    int seekStream = -1;
    for (const StreamState& state : streams_) {
        if (state.type == WmMajorType::Video && seekStream < 0) seekStream = state.index;
    }
    // ExactSampleReader seeks by the first video stream, by demuxer stream 0 when there is no
    // video, and by -1 when the file has no streams.
    if (seekStream < 0 && !streams_.empty()) seekStream = 0;
    stream_ = std::move(stream);
    source_ = std::make_unique<ExactSampleReader>(*stream_, table_, std::move(demuxer), seekStream);
    return kMediaOk;
}

// Copies the table, profile, duration, lead and attributes, but only each stream's identity:
// selection, delivery mode and decoder start fresh.
void WmSyncReader::TakeScan(const WmSyncReader& scanned) {
    table_ = scanned.table_;
    profile_ = scanned.profile_;
    for (const StreamState& other : scanned.streams_) {
        StreamState state;
        state.index = other.index;
        state.profileIndex = other.profileIndex;
        state.number = other.number;
        state.type = other.type;
        streams_.push_back(std::move(state));
    }
    duration_ = scanned.duration_;
    lead_ = scanned.lead_;
    attributes_ = scanned.attributes_;
}

void WmSyncReader::Scan(AsfDemuxer& demuxer) {
    // The time line starts at the file's first sample when that lies before
    // the preroll's end, else at the preroll's end as usual.
    demuxer.SetTimeLead(kScanLead);
    SampleEntry entry;
    // Starting at kScanLead keeps the lead 0 for a file whose samples lie at or after 0: a first
    // sample at -5,000,000 unshifted gives lead_ 5,000,000 and table time 0, one at 20,000,000
    // gives lead 0 and table time 20,000,000.
    uint64_t earliest = kScanLead;
    while (demuxer.Next(packet_.get(), entry)) {
        earliest = std::min(earliest, entry.time);
        table_.Add(entry);
    }
    // Only the entries are kept; the last packet's buffer is released.
    av_packet_unref(packet_.get());
    table_.MoveEarlier(earliest);
    lead_ = kScanLead - earliest;
    table_.Finish(demuxer.StreamCount());

    for (int i = 0; i < demuxer.StreamCount(); ++i) {
        StreamState state;
        state.index = i;
        WmStreamConfig config;
        if (StreamConfigFromAvStream(demuxer.Stream(i), config)) {
            state.number = config.streamNumber;
            state.type = config.streamType;
            if (config.streamType == WmMajorType::Video) {
                VideoInfoHeader& video = *config.mediaType.Video();
                // The header gives no frame time, so the table's mean sample time is used, and a
                // bit rate of 0 becomes the rate the table measures.
                video.avgTimePerFrame = static_cast<int64_t>(table_.MeanSampleTime(i));
                if (config.bitrate == 0) config.bitrate = table_.BitRate(i);
                video.bitRate = config.bitrate;
            } else if (const WaveFormat* wave = config.mediaType.Wave(); wave && wave->avgBytesPerSec > 0) {
                if (const size_t last = table_.LastOf(i); last != SampleTable::kNone) {
                    // The last audio sample's duration is its size over the byte rate: 3,600 bytes
                    // at 3,600 bytes a second last 10,000,000 units; a byte rate of 0 leaves it
                    // unset.
                    table_.SetLastDuration(i, uint64_t{table_[last].size} * 10'000'000 / wave->avgBytesPerSec);
                }
            }
            // The position in profile_.streams, which is the output number GetOutputFormat takes.
            state.profileIndex = static_cast<int>(profile_.streams.size());
            profile_.streams.push_back(std::move(config));
        }
        streams_.push_back(std::move(state));
    }
}

// Returns every member to its state before Open, with an unlimited range and no plan; source_ goes
// before stream_ because it reads from that stream.
MediaResult WmSyncReader::Close() {
    source_.reset();
    stream_.reset();
    table_ = SampleTable();
    profile_ = WmProfile();
    streams_.clear();
    duration_ = 0;
    lead_ = 0;
    attributes_.clear();
    rangeStart_ = 0;
    rangeEnd_ = UINT64_MAX;
    planned_ = false;
    ready_.clear();
    readyNext_ = 0;
    packet_.reset();
    return kMediaOk;
}

// The output is a position in the profile, not a stream number. Audio keeps its stored format;
// video is given as the decoder's I420 at 12 bits a pixel, so 176x144 is 176*144*3/2 = 38,016
// bytes, with no codec bytes.
MediaResult WmSyncReader::GetOutputFormat(uint32_t output, WmMediaType& type) const {
    if (output >= profile_.streams.size()) return kMediaInvalidArg;
    const WmStreamConfig& config = profile_.streams[output];
    type = config.mediaType;
    if (VideoInfoHeader* video = type.Video(); video && config.streamType == WmMajorType::Video) {
        const uint32_t i420 = MakeFourCC('I', '4', '2', '0');
        type.subtype = i420;
        type.temporalCompression = false;
        video->bmiHeader.bitCount = 12;
        video->bmiHeader.compression = i420;
        video->bmiHeader.sizeImage = static_cast<uint32_t>(
            uint64_t(uint32_t(video->bmiHeader.width)) * uint32_t(std::abs(video->bmiHeader.height)) * 3 / 2);
        video->extra.clear();
        type.sampleSize = video->bmiHeader.sizeImage;
        type.fixedSizeSamples = true;
    }
    return kMediaOk;
}

MediaResult WmSyncReader::SetStreamsSelected(uint16_t streamNumber, bool selected) {
    for (StreamState& state : streams_) {
        // Selection is checked on every entry read, so it applies at once, but start positions are
        // planned again only after SetRange.
        if (state.profileIndex >= 0 && state.number == streamNumber) {
            state.selected = selected;
            return kMediaOk;
        }
    }
    return kMediaInvalidArg;
}

MediaResult WmSyncReader::SetReadStreamSamples(uint16_t streamNumber, bool compressed) {
    for (StreamState& state : streams_) {
        if (state.profileIndex < 0 || state.number != streamNumber) continue;
        if (compressed) {
            // The decoder stays for the next decoded range (Plan flushes it):
            // a new one would allocate and clear all its pictures again.
            state.compressed = true;
            return kMediaOk;
        }
        // Only video can be delivered decoded; asking so for audio or script fails.
        if (state.type != WmMajorType::Video) return kMediaInvalidArg;
        if (!state.decoder) {
            MediaResult result = kMediaOk;
            state.decoder = VideoDecoder::Open(profile_.streams[static_cast<size_t>(state.profileIndex)], result);
            // On failure the stream keeps its previous mode.
            if (!state.decoder) return result;
        }
        state.compressed = false;
        return kMediaOk;
    }
    return kMediaInvalidArg;
}

MediaResult WmSyncReader::SetRange(uint64_t start, uint64_t duration) {
    if (!IsOpen()) return kMediaUnexpected;
    rangeStart_ = start;
    // A duration of 0, or one that would pass UINT64_MAX, reads to the end; start 10,000,000 with
    // duration 5,000,000 ends at 15,000,000.
    rangeEnd_ = duration == 0 || duration > UINT64_MAX - start ? UINT64_MAX : start + duration;
    // The next GetNextSample plans again from the new start.
    planned_ = false;
    return kMediaOk;
}

// Sets each selected stream's read and delivery positions, then the cursor to the earliest read
// position. Compressed video starts at the last key frame at or before the range start; decoded
// video delivers from the first picture at or after it but reads from the key frame before.
void WmSyncReader::Plan() {
    ready_.clear();
    readyNext_ = 0;
    drained_ = false;
    // Video first: where the first video sample delivered lies decides
    // where the other streams begin.
    uint64_t firstVideoTime = UINT64_MAX;
    for (StreamState& state : streams_) {
        state.readFrom = state.deliverFrom = SampleTable::kNone;
        if (!state.selected || state.profileIndex < 0 || state.type != WmMajorType::Video) continue;
        if (state.compressed) {
            size_t from = table_.LastKeyAtOrBefore(state.index, rangeStart_);
            // With no key frame at or before the start, delivery begins at the stream's first
            // sample.
            if (from == SampleTable::kNone) from = table_.FirstOf(state.index);
            state.readFrom = state.deliverFrom = from;
        } else {
            state.deliverFrom = table_.FirstAtOrAfter(state.index, rangeStart_);
            // A video stream with no sample at or after the start delivers nothing.
            if (state.deliverFrom == SampleTable::kNone) continue;
            state.readFrom = table_.LastKeyUpTo(state.index, state.deliverFrom);
            if (state.readFrom == SampleTable::kNone) state.readFrom = table_.FirstOf(state.index);
            state.decoder->Reset();
        }
        // Range start 50,000,000 with the last key frame at 40,000,000: compressed video starts
        // the other streams at 40,000,000, decoded video at 50,000,000.
        if (state.deliverFrom != SampleTable::kNone && table_[state.deliverFrom].time < rangeEnd_) {
            uint64_t time = table_[state.deliverFrom].time;
            // Compressed video that starts after the range's start (no key
            // frame before it) keeps the sound from the start.
            if (state.compressed) time = std::min(time, rangeStart_);
            firstVideoTime = std::min(firstVideoTime, time);
        }
    }
    const uint64_t othersFrom = firstVideoTime != UINT64_MAX ? firstVideoTime : rangeStart_;
    // Starting at the table's end means a plan with nothing to read goes straight to draining.
    cursor_ = table_.Size();
    for (StreamState& state : streams_) {
        if (state.selected && state.profileIndex >= 0 && state.type != WmMajorType::Video) {
            state.readFrom = state.deliverFrom = table_.FirstAtOrAfter(state.index, othersFrom);
        }
        if (state.readFrom != SampleTable::kNone) cursor_ = std::min(cursor_, state.readFrom);
    }
    planned_ = true;
}

MediaResult WmSyncReader::GetNextSample(WmSample& sample) {
    if (!IsOpen()) return kMediaUnexpected;
    if (!planned_) Plan();
    for (;;) {
        if (readyNext_ < ready_.size()) {
            sample = std::move(ready_[readyNext_++]);
            return kMediaOk;
        }
        ready_.clear();
        readyNext_ = 0;
        if (cursor_ >= table_.Size()) {
            // Drain runs once per plan; the table's end reached again gives kMediaNoMoreSamples.
            if (drained_) return kMediaNoMoreSamples;
            Drain();
            continue;
        }
        const size_t index = cursor_++;
        const SampleEntry& entry = table_[index];
        StreamState& state = streams_[static_cast<size_t>(entry.streamIndex)];
        // Entries of unselected streams, before their stream's read position or at or past the
        // range end are passed over without being read.
        if (!state.selected || state.readFrom == SampleTable::kNone || index < state.readFrom ||
            entry.time >= rangeEnd_) {
            continue;
        }
        if (!source_->Read(index, packet_.get())) return kMediaInvalidData;
        if (state.compressed) {
            PacketPtr packet = MakePacket();
            // The reference moves to the sample's own packet without copying, leaving packet_
            // empty for the next read.
            av_packet_move_ref(packet.get(), packet_.get());
            sample.SetPacket(std::move(packet));
            sample.streamNumber = entry.streamNumber;
            sample.time = entry.time;
            sample.duration = entry.duration;
            sample.flags = entry.key ? kWmSampleCleanPoint : 0;
            return kMediaOk;
        }
        // The decoder hands each picture back with the pts of its packet:
        // the table entry it belongs to.
        packet_->pts = packet_->dts = static_cast<int64_t>(index);
        std::vector<FramePtr> pictures;
        state.decoder->Decode(packet_.get(), pictures);
        // Unreferenced after decoding, so its buffer is not held into the next read.
        av_packet_unref(packet_.get());
        for (FramePtr& picture : pictures) Queue(std::move(picture), state);
    }
}

// Flushes each decoded-video stream in use with a null packet to collect the pictures the decoder
// still holds.
void WmSyncReader::Drain() {
    drained_ = true;
    for (StreamState& state : streams_) {
        if (state.compressed || !state.decoder || state.readFrom == SampleTable::kNone) continue;
        std::vector<FramePtr> pictures;
        state.decoder->Decode(nullptr, pictures);
        for (FramePtr& picture : pictures) Queue(std::move(picture), state);
    }
}

void WmSyncReader::Queue(FramePtr picture, const StreamState& state) {
    const int64_t index = picture->pts;
    // A pts outside the table cannot name an entry, so its picture is dropped.
    if (index < 0 || static_cast<uint64_t>(index) >= table_.Size()) return;
    const SampleEntry& entry = table_[static_cast<size_t>(index)];
    // Pictures before the range's first one were decoded only to build it.
    if (static_cast<size_t>(index) < state.deliverFrom || entry.time >= rangeEnd_) return;
    WmSample sample;
    sample.SetFrame(std::move(picture));
    // Stream, time, duration and flags come from the picture's own entry, so a picture the decoder
    // gives back late keeps its own time.
    sample.streamNumber = entry.streamNumber;
    sample.time = entry.time;
    sample.duration = entry.duration;
    sample.flags = entry.key ? kWmSampleCleanPoint : 0;
    ready_.push_back(std::move(sample));
}

}  // namespace platform
