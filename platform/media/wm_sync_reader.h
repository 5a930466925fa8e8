#pragma once
// WmSyncReader: reads a Windows Media (ASF) file sample by sample, from any
// point, exactly: the synchronous reader of the original platform, on
// libavformat (demuxing) and libavcodec (decoding video).
//
// OpenStream scans the whole file once into a sample table (stream, time,
// duration, key flag, size, position of every sample) and takes the profile
// and the file's attributes from the header. Sample times are the file's
// less its preroll; when a file's preroll exceeds its first samples' times,
// its time line starts at its first sample instead (nothing before 0 is
// dropped, nothing wraps), and the duration moves with it. The header's average frame time and video bit rate are
// not kept by FFmpeg (and FFmpeg's muxer writes neither), so the profile
// gives the table's: the mean distance between video samples and the
// stream's bytes over its span.
//
// A range (SetRange) is delivered in file order:
//   - compressed video from the last key frame at or before the start (else
//     from the stream's first sample);
//   - decoded video from the first frame at or after the start (decoding
//     begins at the key frame before it);
//   - audio and other streams from the first sample at or after the time of
//     the first video sample delivered (compressed video: or of the start,
//     when that is earlier, so that the sound before a file's first video
//     sample is kept), or of the start without video;
//   - every stream up to the range's end, which is exclusive.
// A sample lasts to its stream's next one; the last one a video frame time,
// or an audio sample its size at the stream's byte rate.
//
// Streams are delivered compressed until SetReadStreamSamples asks for
// decoded video; decoded audio is not offered. Selections and delivery kinds
// take effect at the next SetRange. One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/asf_header_attributes.h"
#include "platform/media/media_result.h"
#include "platform/media/read_stream.h"
#include "platform/media/sample_table.h"
#include "platform/media/wm_profile.h"
#include "platform/media/wm_sample.h"

namespace platform {

class AsfDemuxer;
class ExactSampleReader;
class VideoDecoder;

class WmSyncReader {
public:
    WmSyncReader();
    ~WmSyncReader();
    WmSyncReader(const WmSyncReader&) = delete;
    WmSyncReader& operator=(const WmSyncReader&) = delete;

    // Reads the ASF file in `stream` (owned from now on; any open file is
    // closed first). kMediaPointer without a stream, the stream's error when
    // it cannot be read, kMediaInvalidData when it holds no ASF file.
    MediaResult OpenStream(std::unique_ptr<ReadStream> stream);
    // Reads, through `stream`, the file that `scanned` has open (the same
    // bytes), taking its sample table and profile instead of scanning the
    // file again: a second reader of one file, for another thread, opens at
    // once. Selections, delivery kinds and the range start afresh.
    // kMediaUnexpected when `scanned` has nothing open (or is this reader);
    // otherwise as OpenStream.
    MediaResult OpenStreamScanned(std::unique_ptr<ReadStream> stream, const WmSyncReader& scanned);
    // Ends reading and releases the stream. Always kMediaOk.
    MediaResult Close();
    bool IsOpen() const { return stream_ != nullptr; }

    // The file's streams in header order; empty while nothing is open.
    const WmProfile& Profile() const { return profile_; }
    // The header's duration (play duration less preroll, read from the
    // header's bytes whatever the file's size), 100 ns; for a header without
    // one (a file written to a pipe), where the scan's last sample ends.
    uint64_t Duration() const { return duration_; }
    // The file's attributes (stream 0) in header order; empty while nothing
    // is open.
    const std::vector<WmAttribute>& HeaderAttributes() const { return attributes_; }
    // What output `output` (profile stream `output`) delivers when decoded:
    // for video the picture (I420, 12 bits, the stream's size); otherwise
    // the stream's own format. kMediaInvalidArg for no such output.
    MediaResult GetOutputFormat(uint32_t output, WmMediaType& type) const;
    const SampleTable& Samples() const { return table_; }

    // kMediaInvalidArg for a stream number the file does not have.
    MediaResult SetStreamsSelected(uint16_t streamNumber, bool selected);
    // Compressed samples as stored, or decoded pictures (video only; for
    // other streams kMediaInvalidArg). kMediaVideoCodecNotInstalled when
    // FFmpeg cannot decode the stream.
    MediaResult SetReadStreamSamples(uint16_t streamNumber, bool compressed);
    // The range from `start` for `duration` (100 ns; 0 to the end).
    MediaResult SetRange(uint64_t start, uint64_t duration);
    // The next sample of the range. kMediaNoMoreSamples after the last;
    // kMediaInvalidData when the file no longer gives a sample its scan
    // found; kMediaUnexpected while nothing is open.
    MediaResult GetNextSample(WmSample& sample);

private:
    struct StreamState;

    // Opens `stream`, scanning it or taking the scan of `scanned`.
    MediaResult Open(std::unique_ptr<ReadStream> stream, const WmSyncReader* scanned);
    void Scan(AsfDemuxer& demuxer);
    // The sample table, profile and streams of `scanned`, without its
    // selections, delivery kinds or decoders.
    void TakeScan(const WmSyncReader& scanned);
    void Plan();
    void Drain();
    void Queue(FramePtr picture, const StreamState& state);

    std::unique_ptr<ReadStream> stream_;
    SampleTable table_;
    std::unique_ptr<ExactSampleReader> source_;
    WmProfile profile_;
    std::vector<StreamState> streams_;  // by demuxer stream index
    uint64_t duration_ = 0;
    uint64_t lead_ = 0;  // the demuxer's time lead (AsfDemuxer), 100 ns
    std::vector<WmAttribute> attributes_;

    uint64_t rangeStart_ = 0;
    uint64_t rangeEnd_ = UINT64_MAX;
    bool planned_ = false;
    bool drained_ = false;
    size_t cursor_ = 0;
    std::vector<WmSample> ready_;  // decoded pictures not yet delivered
    size_t readyNext_ = 0;
    PacketPtr packet_;
};

}  // namespace platform
